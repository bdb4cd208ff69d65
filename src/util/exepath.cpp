/*
 * Keeps one list, the program's real path followed by its arguments, built on first use and kept
 * until new arguments are handed over. The arguments are main's when given, else the kernel's
 * record; the path comes from the kernel in both cases, with argv[0] as the fallback. ExeFile and
 * ExeDir read the first entry.
 */
#include "util/exepath.h"

#include "util/files.h"
#include "util/strutil.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace vdp {

namespace {

// Main-thread state, released at exit.
std::optional<std::vector<std::string>> GGivenArgs;
std::unique_ptr<std::vector<std::string>> GWslParamStr;

std::vector<std::string> ReadOwnCmdline() {
    // Each argument ends with a zero byte.
    const std::string bytes = FileToString(u"/proc/self/cmdline");
    std::vector<std::string> args;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\0', start);
        // A last argument without its zero byte runs to the end. Empty arguments are kept, as two
        // zero bytes in a row yield one.
        if (end == std::string::npos) end = bytes.size();
        args.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

// argv[0] may be a bare name found on PATH or a relative path; the kernel knows the real file.
std::string ResolvedExe(const std::string& fallback) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? fallback : exe.string();
}

} // namespace

void SetProgramArgs(int argc, char** argv) {
    // Ends the life of the list, and with it any reference WslParamStr returned earlier.
    GWslParamStr.reset();
    if (argc <= 0 || !argv) {
        GGivenArgs.reset();
        return;
    }
    GGivenArgs.emplace();
    for (int i = 0; i < argc; ++i)
        GGivenArgs->push_back(argv[i] ? argv[i] : "");
}

void CalcWslParamStr() {
    if (GWslParamStr) return;
    const std::vector<std::string> args = GGivenArgs ? *GGivenArgs : ReadOwnCmdline();
    auto list = std::make_unique<std::vector<std::string>>();
    // Pushed even when there are no arguments, so front() has an entry to read.
    list->push_back(ResolvedExe(args.empty() ? std::string() : args.front()));
    if (args.size() > 1) list->insert(list->end(), args.begin() + 1, args.end());
    GWslParamStr = std::move(list);
}

const std::vector<std::string>& WslParamStr() {
    CalcWslParamStr();
    return *GWslParamStr;
}

std::u16string ExeFile() {
    return FixPath(Utf8ToUtf16(WslParamStr().front()));
}

std::u16string ExeDir() {
    return DirSlash(ExtractFilePath_W(Utf8ToUtf16(WslParamStr().front())));
}

} // namespace vdp
