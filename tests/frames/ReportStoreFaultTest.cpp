// The report store never fails its caller: a damaged store is set aside and built anew, one
// that cannot be used or written is a warning, and processes that share it all succeed.
#include "tests/frames/StoredReports.h"
#include "tests/support/TestFiles.h"

#include "frames/Sqlite.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tavrel::frames {
namespace {

namespace fs = std::filesystem;
using test::ExpectSameReport;
using test::KeyNumber;
using test::SomeReport;
using test::Warnings;

// The number of reports FillStore writes. The damage test looks up every one of them, so damage
// deep in the file is reached by a read and not only by opening the store.
constexpr int KeptBefore = 300;

// Returns the names in `folder` that start with "segments.sqlite3.damaged-", the prefix a
// set-aside store gets. An rfind at position 0 is a starts-with test. The order of the names is
// whatever the directory iterator gives.
std::vector<std::string> SetAsideIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("segments.sqlite3.damaged-", 0) == 0)
            names.push_back(name);
    }
    return names;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A store of KeptBefore reports, closed (its journal written back into it).
void FillStore(const std::string& path) {
    // The store lives only inside this function, so it is closed on return. The truncation cases
    // rely on that when they assert that no "-wal" file is left. Keys run from 0 to 299, with
    // report paths "/d/0.hpt" to "/d/299.hpt". The second argument to SomeReport makes each report
    // differ; elsewhere the tests expect framesInSync to be 1000 plus that number.
    ReportStore store(path, nullptr);
    for (int n = 0; n < KeptBefore; ++n)
        store.Keep(KeyNumber(n), std::nullopt, SomeReport("/d/" + std::to_string(n) + ".hpt", n));
}

// Checks in a child process, where a failed gtest assertion would not reach the test:
// each failure is printed and makes the child's result 1.
struct ChildChecks {
    // Starts at 0 and can only be set to 1, so the child's return value says whether any check
    // failed.
    int result = 0;
    void Expect(bool ok, const std::string& what) {
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what.c_str());
            result = 1;
        }
    }
};

class ReportStoreFaultTest : public ::testing::Test {
protected:
    // The store folder exists before each test starts. Cases that need it gone or rebuilt remove
    // it themselves.
    ReportStoreFaultTest() { fs::create_directories(Folder()); }
    std::string Folder() const { return dir_.File("tavrel"); }
    std::string StorePath() const { return Folder() + "/segments.sqlite3"; }

    tavrel::test::TempDir dir_;
};

TEST_F(ReportStoreFaultTest, ADamagedStoreIsSetAsideAndBuiltAnewWithOneWarning) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> damage;
    };
    // Builds a damage step that fills a whole store and then cuts the file. A size of 0 means half
    // the file's current length, so a store of N bytes keeps N/2.
    const auto truncateTo = [](std::uintmax_t size) {
        return [size](const std::string& path) {
            FillStore(path);
            // With no journal file left, all the data is in the main file, so the cut reaches rows
            // that are really stored.
            ASSERT_FALSE(fs::exists(path + "-wal"));
            fs::resize_file(path, size == 0 ? fs::file_size(path) / 2 : size);
        };
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const std::string& path) {
             // A fixed seed gives the same 8192 garbage bytes on every run, so a failure can be
             // repeated.
             std::mt19937 random(3);
             std::string bytes(8192, '\0');
             for (char& byte : bytes)
                 byte = static_cast<char>(random());
             tavrel::test::WriteFile(path, bytes);
         }},
        {"truncated to its header", truncateTo(100)},
        {"truncated to its first page", truncateTo(4096)},
        {"truncated to half", truncateTo(0)},
        // Found only when a report on that page is looked up, with the store in use.
        {"its last page overwritten",
         [](const std::string& path) {
             FillStore(path);
             std::string bytes = tavrel::test::ReadFile(path);
             // The start of the file is left alone, so opening the store can still succeed. Only
             // the final 4096 bytes are filled with the byte 0xA5.
             std::fill(bytes.end() - 4096, bytes.end(), '\xA5');
             tavrel::test::WriteFile(path, bytes);
         }},
        {"another program's database",
         [](const std::string& path) {
             // A well-formed SQLite file holding a table the store does not use. The store must
             // treat it as not its own and not simply write into it.
             sqlite::Database other(path);
             other.Execute("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine')");
         }},
        {"a folder in its place",
         [](const std::string& path) {
             // A non-empty directory sits at the store path. `before` stays empty for this case,
             // so only the count of set-aside entries is checked, not their bytes.
             fs::create_directory(path);
             tavrel::test::WriteFile(path + "/inside", "x");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so set-aside files left by earlier cases don't
        // count toward the single one expected here.
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        c.damage(StorePath());
        // The damaged bytes are kept so they can be compared with the set-aside copy. For the
        // folder case, `before` is empty and the byte comparison below is skipped.
        const std::string before =
            fs::is_regular_file(StorePath()) ? tavrel::test::ReadFile(StorePath()) : std::string();

        Warnings warnings;
        {
            // The store is scoped so that it is closed before the warnings are counted and before
            // a second store opens the same path.
            ReportStore store(StorePath(), warnings.Collect());
            // Damage far inside shows only when the rows there are read.
            for (int n = 0; n < KeptBefore; ++n)
                store.Find("x", KeyNumber(n), std::nullopt);
            // Still usable after all 300 lookups, even when the damage was only met during one of
            // them.
            EXPECT_TRUE(store.Usable());
            store.Keep(KeyNumber(1000), std::nullopt, SomeReport("/d/new.hpt"));
            EXPECT_TRUE(store.Find("x", KeyNumber(1000), std::nullopt));
        }
        // Opening, 300 lookups and a write give exactly one warning together, including the case
        // where the damage only shows up mid-use.
        ASSERT_EQ(warnings.texts.size(), 1u);
        EXPECT_TRUE(Contains(warnings.texts[0],
                             "the report cache " + StorePath() + " is damaged or unreadable ("))
            << warnings.texts[0];
        EXPECT_TRUE(Contains(warnings.texts[0], "set aside as " + StorePath() + ".damaged-"))
            << warnings.texts[0];

        // Set aside as it was, not deleted.
        const auto aside = SetAsideIn(Folder());
        // Exactly one set-aside entry means the store was rebuilt once, not once per failing read.
        ASSERT_EQ(aside.size(), 1u);
        if (!before.empty()) {
            EXPECT_TRUE(tavrel::test::ReadFile(Folder() + "/" + aside[0]) == before)
                << "the file set aside is not as it was";
        }

        // The new store serves the next process without a word.
        Warnings later;
        // A fresh store on the rebuilt file must find the report kept after the rebuild and must
        // raise no warning.
        ReportStore next(StorePath(), later.Collect());
        const auto found = next.Find("x", KeyNumber(1000), std::nullopt);
        ASSERT_TRUE(found);
        ExpectSameReport(*found, *SomeReport("/d/new.hpt"));
        EXPECT_TRUE(later.texts.empty());
    }
}

TEST_F(ReportStoreFaultTest, AStoreOfAnotherVersionIsBuiltAnewInPlace) {
    // The filled store is then marked with user_version 0. The store should read this as another
    // version, not as damage.
    FillStore(StorePath());
    {
        sqlite::Database database(StorePath());
        database.Execute("PRAGMA user_version = 0");
    }
    Warnings warnings;
    // Unlike damage, this rebuilds in place: the old key 0 is gone, no warning is given and
    // nothing is set aside.
    ReportStore store(StorePath(), warnings.Collect());
    EXPECT_TRUE(store.Usable());
    EXPECT_FALSE(store.Find("x", KeyNumber(0), std::nullopt));
    store.Keep(KeyNumber(0), std::nullopt, SomeReport("/d/0.hpt"));
    EXPECT_TRUE(store.Find("x", KeyNumber(0), std::nullopt));
    EXPECT_TRUE(warnings.texts.empty());
    EXPECT_TRUE(SetAsideIn(Folder()).empty());
}

TEST_F(ReportStoreFaultTest, AnUnreadableStoreIsSetAside) {
    // Root ignores a mode of 0, so this check is done in a child process. The temporary directory
    // is handed to the unprivileged user so the child can still rename the old file and create a
    // new one.
    tavrel::test::GiveToUnprivilegedUser(dir_.Path());
    const int result = tavrel::test::InChildProcess([this] {
        ChildChecks checks;
        FillStore(StorePath());
        // The child uses ChildChecks instead of gtest assertions, and reports chmod failing as one
        // of its checks.
        checks.Expect(::chmod(StorePath().c_str(), 0) == 0, "chmod");
        Warnings warnings;
        ReportStore store(StorePath(), warnings.Collect());
        store.Keep(KeyNumber(1000), std::nullopt, SomeReport("/d/new.hpt"));
        checks.Expect(store.Find("x", KeyNumber(1000), std::nullopt) != nullptr, "kept anew");
        checks.Expect(warnings.texts.size() == 1, "one warning");
        checks.Expect(SetAsideIn(Folder()).size() == 1, "set aside");
        return checks.result;
    });
    // Zero only if every check in the child passed.
    EXPECT_EQ(result, 0);
}

TEST_F(ReportStoreFaultTest, AStoreThatCannotBeWrittenIsAWarningNeverAFailure) {
    struct Case {
        const char* name;
        std::function<void(const std::string& folder, const std::string& path)> prepare;
        const char* warning; // what the one warning says
        bool findsOld;       // reports kept before are still found
    };
    // Four ways the store cannot be written. The last case's warning fragment is empty, so any
    // warning that names "the report cache <path> " passes.
    const Case cases[] = {
        {"its folder read-only",
         [](const std::string& folder, const std::string&) { ::chmod(folder.c_str(), 0555); },
         "cannot be used (", false},
        {"its folder missing under a read-only one",
         [](const std::string& folder, const std::string&) {
             // The folder is removed and its parent made read-only, so the store cannot create the
             // folder it needs.
             fs::remove(folder);
             ::chmod(fs::path(folder).parent_path().c_str(), 0555);
         },
         "cannot be used (", false},
        {"the database read-only",
         [](const std::string&, const std::string& path) {
             // A filled database with mode 0444 can still be read, which is why this is the only
             // case with findsOld set.
             FillStore(path);
             ::chmod(path.c_str(), 0444);
         },
         "cannot be written (", true},
        {"the database in a read-only folder",
         [](const std::string& folder, const std::string& path) {
             // The file itself stays writable, but nothing new can be created next to it. findsOld
             // is false, so no claim is made about old reports here.
             FillStore(path);
             ::chmod(folder.c_str(), 0555);
         },
         "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own directory tree, because the modes it changes stay in place until
        // they are reset after the child ends.
        tavrel::test::TempDir dir;
        const std::string folder = dir.File("cache/tavrel");
        fs::create_directories(folder);
        tavrel::test::GiveToUnprivilegedUser(dir.Path());
        const int result = tavrel::test::InChildProcess([&] {
            ChildChecks checks;
            const std::string path = folder + "/segments.sqlite3";
            // prepare runs inside the child, so the unprivileged process itself meets the
            // read-only folders and files.
            c.prepare(folder, path);
            Warnings warnings;
            {
                ReportStore store(path, warnings.Collect());
                const bool found = store.Find("x", KeyNumber(1), std::nullopt) != nullptr;
                if (c.findsOld)
                    checks.Expect(found, "a report kept before is found");
                for (int n = 0; n < 3; ++n)
                    store.Keep(KeyNumber(2000 + n), std::nullopt, SomeReport("/d/a.hpt"));
                // Three writes that go nowhere must neither throw nor make key 2000 findable.
                checks.Expect(!store.Find("x", KeyNumber(2000), std::nullopt), "nothing kept");
            }
            // A single warning, even though three writes and a find all failed, shows that
            // repeated failures are not warned about again.
            checks.Expect(warnings.texts.size() == 1,
                          std::to_string(warnings.texts.size()) + " warnings");
            for (const auto& text : warnings.texts) {
                std::fprintf(stderr, "warning: %s\n", text.c_str());
                checks.Expect(Contains(text, "the report cache " + path + " " + c.warning),
                              "the warning names the store and what is wrong");
            }
            // If the folder was removed, the test looks in the root of the temporary tree instead,
            // since iterating a missing folder would throw.
            checks.Expect(SetAsideIn(fs::exists(folder) ? folder : dir.Path()).empty(),
                          "nothing set aside");
            return checks.result;
        });
        // The modes are reset after the child so the parent can enter and delete these folders
        // when the case's directory goes away.
        EXPECT_EQ(result, 0);
        ::chmod(folder.c_str(), 0755);
        ::chmod(dir.File("cache").c_str(), 0755);
    }
}

// Two processes (a cron run and a watcher) keep and find reports at the same moment, from
// a store that neither has made yet.
TEST_F(ReportStoreFaultTest, TwoProcessesWritingAtOnceBothSucceed) {
    // The pipe is a start gate. Children block in read until no write end is open anywhere. Read
    // then returns 0 (end of file), and the loop retries only on errors such as interruption.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    // Child 0 uses keys 0 to 199 and child 1 uses 1000 to 1199. The keys never overlap, so each
    // report found can be traced to the process that wrote it.
    for (int child = 0; child < 2; ++child) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child closes its copy of the write end. Otherwise its own descriptor would keep the
        // pipe open and its read would never see end of file.
        if (pid == 0) {
            ::close(gate[1]);
            char start = 0;
            // Both begin when the gate opens (the parent closes its end).
            while (::read(gate[0], &start, 1) < 0) {
            }
            ChildChecks checks;
            Warnings warnings;
            // Both children open a path that does not exist yet, so creating the store is itself
            // part of the race.
            ReportStore store(StorePath(), warnings.Collect());
            for (int n = 0; n < 200; ++n) {
                const int number = child * 1000 + n;
                store.Keep(KeyNumber(number), std::nullopt, SomeReport("/d/a.hpt", number));
                // Each report must be found straight after it is kept, even while the other
                // process writes.
                checks.Expect(store.Find("x", KeyNumber(number), std::nullopt) != nullptr,
                              "found at once");
            }
            // Any warning counts as a failure. _exit then ends the forked child without running
            // exit handlers or the gtest state copied from the parent.
            for (const auto& text : warnings.texts)
                checks.Expect(false, text);
            ::_exit(checks.result);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    // Closing both pipe ends in the parent drops the last writer, so both children start at once.
    // The parent then waits for each of them in turn.
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Warnings warnings;
    ReportStore store(StorePath(), warnings.Collect());
    for (int child = 0; child < 2; ++child)
        for (int n = 0; n < 200; ++n) {
            const auto found = store.Find("x", KeyNumber(child * 1000 + n), std::nullopt);
            ASSERT_TRUE(found) << child << " " << n;
            // framesInSync equal to 1000 plus the number shows that the row holds that child's own
            // report, not one written by the other process.
            EXPECT_EQ(found->framesInSync, 1000 + child * 1000 + n);
        }
    EXPECT_TRUE(warnings.texts.empty());
}

TEST_F(ReportStoreFaultTest, ThreadsShareOneStore) {
    Warnings warnings;
    // Four threads use this one store object. Each thread keeps 100 keys, t*1000 to t*1000+99,
    // under the year 2026.
    ReportStore store(StorePath(), warnings.Collect());
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads write the same element.
    std::vector<int> missing(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&store, &missing, t] {
            for (int n = 0; n < 100; ++n) {
                store.Keep(KeyNumber(t * 1000 + n), 2026, SomeReport("/d/a.hpt"));
                if (!store.Find("x", KeyNumber(t * 1000 + n), 2026))
                    ++missing[static_cast<std::size_t>(t)];
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(missing, std::vector<int>(4, 0));
    EXPECT_TRUE(warnings.texts.empty());
}

} // namespace
} // namespace tavrel::frames
