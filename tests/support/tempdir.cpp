/*
 * Makes a uniquely named folder under the system's temporary directory, deletes it with its
 * contents, and lists files below a folder.
 */
#include "support/tempdir.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace vdp::test {

TTempDir::TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vdp-test-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so FPath is set afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}

TTempDir::~TTempDir() {
    // With an error code, remove_all reports failure without throwing from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
}

std::vector<std::string> FilesUnder(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    if (!std::filesystem::exists(dir)) return names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vdp::test
