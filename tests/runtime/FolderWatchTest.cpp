// What the kernel tells of a watched folder, as FolderWatch hands it on.
#include "runtime/FolderWatch.h"
#include "runtime/InOutError.h"
#include "tests/support/TestFiles.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Kind = FolderWatch::Event::Kind;

// Whether the event comes within five seconds; the others that come meanwhile are passed.
bool Sees(FolderWatch& watch, Kind kind, const std::string& name) {
    // The deadline is on the steady clock, so changes to the wall clock neither shorten nor
    // stretch the five seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        // Read is drained before any wait, so events already queued are matched at once.
        for (const auto& event : watch.Read())
            if (event.kind == kind && event.name + (event.isFolder ? "/" : "") == name)
                return true;
        // poll waits at most 100 ms for the descriptor to become readable, so the deadline is
        // rechecked about ten times a second; an early or timed-out return simply leads to another
        // Read.
        pollfd ready{watch.Descriptor(), POLLIN, 0};
        ::poll(&ready, 1, 100);
    }
    return false;
}

TEST(FolderWatch, TellsChangesAndRemovalsOfEntries) {
    test::TempDir dir;
    const std::string folder = dir.File("watched");
    fs::create_directory(folder);
    test::WriteFile(dir.File("outside.hpt"), "x");
    test::WriteFile(folder + "/leaving.hpt", "x");
    test::WriteFile(folder + "/doomed.hpt", "x");
    // The watch starts after the files exist, so their creation is not reported to the cases
    // below.
    FolderWatch watch(folder);
    // Read returns at once with nothing when no change has happened.
    EXPECT_TRUE(watch.Read().empty()); // nothing yet, and no wait

    struct Case {
        const char* what;
        std::function<void()> act;
        Kind kind;
        std::string name;
    };
    // The order matters: "touched" needs in.hpt from "moved in", and removing the watched folder
    // must come last.
    const std::vector<Case> cases{
        {"written", [&] { test::WriteFile(folder + "/new.hpt", "abc"); }, Kind::Changed, "new.hpt"},
        {"moved in", [&] { fs::rename(dir.File("outside.hpt"), folder + "/in.hpt"); },
         Kind::Changed, "in.hpt"},
        {"touched", [&] { fs::last_write_time(folder + "/in.hpt", fs::file_time_type{}); },
         Kind::Changed, "in.hpt"},
        {"moved out", [&] { fs::rename(folder + "/leaving.hpt", dir.File("left.hpt")); },
         Kind::Removed, "leaving.hpt"},
        {"deleted", [&] { fs::remove(folder + "/doomed.hpt"); }, Kind::Removed, "doomed.hpt"},
        {"a folder made", [&] { fs::create_directory(folder + "/sub.hpt"); }, Kind::Changed,
         "sub.hpt/"},
        {"the folder itself removed", [&] { fs::remove_all(folder); }, Kind::FolderGone, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_TRUE(Sees(watch, c.kind, c.name));
    }
}

TEST(FolderWatch, AFolderMissingOrNoFolderIsAnError) {
    test::TempDir dir;
    test::WriteFile(dir.File("file"), "");
    const std::vector<std::pair<std::string, std::string>> cases{
        {dir.File("missing"), "File not found"},
        {dir.File("file"), "Invalid filename"},
    };
    for (const auto& [path, message] : cases) {
        try {
            // The constructor itself must throw; the watch is never used.
            FolderWatch watch(path);
            ADD_FAILURE() << path << " watched";
        } catch (const EInOutError& error) {
            // Both texts are the same ones the error table gives for codes 2 and 3.
            EXPECT_EQ(error.what(), message) << path;
        }
    }
}

} // namespace
} // namespace tavrel
