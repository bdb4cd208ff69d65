#pragma once
// A fresh temporary folder per test, removed with everything in it afterwards.

#include <filesystem>
#include <string>
#include <vector>

namespace vdp::test {

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    // The folder with a trailing "/", as the file routines expect folder names.
    std::string Dir() const { return FPath.string() + "/"; }
    std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};

// Every file below `dir`, relative to it, sorted; none when it does not exist.
std::vector<std::string> FilesUnder(const std::filesystem::path& dir);

} // namespace vdp::test
