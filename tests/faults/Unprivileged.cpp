/*
 * Runs one test function of this program again as another user. The executable is copied into a
 * temporary folder, a home folder is made inside it, and the whole folder is given to that user.
 * The child gets TMPDIR and HOME pointing at that home in place of the parent's values, and
 * XDG_RUNTIME_DIR is dropped.
 */
#include "tests/faults/Unprivileged.h"

#include "tests/support/TestFiles.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

extern char** environ;

namespace tavrel::test {

namespace {

// The pointers point into the strings' own buffers, so texts must outlive them and stay unchanged.
// The trailing nullptr ends the list, as execve expects.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

bool IgnoresFileModes() {
    return ::geteuid() == 0;
}

int RunAsUnprivilegedUser(const std::string& testFunction) {
    namespace fs = std::filesystem;
    // The user may not reach the build folder, so the program runs from a copy.
    TempDir runner;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string program = runner.File(self.filename().string());
    fs::copy_file(self, program);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    const std::string home = runner.File("home");
    fs::create_directory(home);
    GiveToUnprivilegedUser(runner.Path());

    std::vector<std::string> arguments{program, testFunction};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (!text.starts_with("TMPDIR=") && !text.starts_with("HOME=") &&
            !text.starts_with("XDG_RUNTIME_DIR="))
            environment.push_back(text);
    }
    environment.push_back("TMPDIR=" + home);
    environment.push_back("HOME=" + home);
    // Built before the fork: the child only changes folder and starts the program.
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    // 123 means the change of folder failed. 122 is reached only when execve returns, which it
    // does only on failure.
    return InChildProcess([&] {
        if (::chdir(home.c_str()) != 0)
            return 123;
        ::execve(program.c_str(), argv.data(), envp.data());
        return 122;
    });
}

} // namespace tavrel::test
