/*
 * Puts SaveLocations under random kills. A forked child saves a rotating set of versions without
 * end, while the parent reads the file at a random moment and then kills the child with SIGKILL.
 * After each kill the file must equal exactly one complete version, and at most one leftover
 * starting with ".tavr.loc." may sit beside it; the parent removes that leftover before the next
 * round. The loop stops after Kills rounds or once TimeBudget has passed, whichever comes first,
 * and a final ordinary save must leave tavr.loc alone in the folder.
 */
#include "settings/FolderState.h"
#include "tests/settings/FolderEntries.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tavrel {
namespace {

using test::FolderEntries;

// The round count and the time budget bound the test; the pause bound, in microseconds, lets kills
// land at different phases of a save.
constexpr int Kills = 150;
constexpr auto TimeBudget = std::chrono::seconds(4);
constexpr int MaxPauseMicroseconds = 3000;

// The versions range from empty lines to lines of 6000 and 9000 bytes, so a kill can land in the
// middle of a long write; all copy the same start state, so they share one home and one file.
std::vector<FolderState> Versions(const std::string& home) {
    const FolderState start = StartFolders(home);
    std::vector<FolderState> versions;
    const auto add = [&](std::string data, std::string combined) {
        FolderState v = start;
        v.DataFolder = std::move(data);
        v.CombinedFolder = std::move(combined);
        versions.push_back(v);
    };
    add(home, home);
    add("", "");
    add("/a", "/b");
    add(std::string(300, 'x'), "/c/Combined");
    add(std::string(6000, 'y'), std::string(9000, 'z'));
    return versions;
}

// The content a version must produce, in the save format.
std::string Bytes(const FolderState& v) {
    return v.DataFolder + "\r\n" + v.CombinedFolder + "\r\n";
}

// Starting at first, the child cycles through the versions; an exception exits at once through
// _exit, skipping the destructors copied from the parent, and the parent then sees a status that
// is not a signal.
[[noreturn]] void SaveForever(const std::vector<FolderState>& versions, std::size_t first) {
    for (std::size_t i = first;; ++i) {
        try {
            SaveLocations(versions[i % versions.size()]);
        } catch (...) {
            ::_exit(1);
        }
    }
}

// Kills the saving child, also when an assertion leaves the test early.
class SavingChild final {
public:
    explicit SavingChild(pid_t pid) : pid_(pid) {}
    SavingChild(const SavingChild&) = delete;
    SavingChild& operator=(const SavingChild&) = delete;
    ~SavingChild() {
        if (pid_ > 0)
            Kill();
    }

    // The child's wait status after SIGKILL.
    int Kill() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        // waitpid is retried on EINTR so that the child is reaped; pid_ becomes -1 so the
        // destructor does not kill a second time.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_;
};

// A save killed at any moment leaves the file as one complete version, old or new, and
// at most the one temporary file that the killed save was writing.
TEST(LocationCrashTest, KilledSaveLeavesOneCompleteVersion) {
    test::TempDir dir;
    const std::vector<FolderState> versions = Versions(dir.Path());
    std::set<std::string> complete;
    for (const FolderState& v : versions)
        complete.insert(Bytes(v));
    const std::string path = LocationFilePath(versions[0]);

    SaveLocations(versions[0]);
    ASSERT_EQ(test::ReadFile(path), Bytes(versions[0]));

    // The seed goes into the trace so that a failing run can be repeated with the same pauses.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, MaxPauseMicroseconds);

    const auto deadline = std::chrono::steady_clock::now() + TimeBudget;
    int kills = 0;
    for (; kills < Kills && std::chrono::steady_clock::now() < deadline; ++kills) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            SaveForever(versions, static_cast<std::size_t>(kills) + 1);
        SavingChild child(pid);

        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        // A reader meanwhile sees whole versions too.
        ASSERT_EQ(complete.count(test::ReadFile(path)), 1u);
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        const int status = child.Kill();
        // A status that is not a signal means a save threw in the child, and the test stops.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself";

        const std::string bytes = test::ReadFile(path);
        ASSERT_EQ(complete.count(bytes), 1u)
            << "kill " << kills << ": " << bytes.size() << " bytes";
        std::vector<std::string> leftovers = FolderEntries(dir.Path());
        // Only the real file's name is dropped, so what remains is leftovers.
        std::erase(leftovers, "tavr.loc");
        ASSERT_LE(leftovers.size(), 1u) << "kill " << kills;
        for (const std::string& name : leftovers) {
            // rfind at position 0 matches only the prefix.
            EXPECT_EQ(name.rfind(".tavr.loc.", 0), 0u) << name;
            std::filesystem::remove(dir.File(name));
        }
    }
    // Records how many rounds ran, since the deadline can end the loop before Kills.
    RecordProperty("kills", kills);

    // A normal save after all that still cleans up after itself.
    SaveLocations(versions[2]);
    EXPECT_EQ(test::ReadFile(path), Bytes(versions[2]));
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"tavr.loc"});
}

} // namespace
} // namespace tavrel
