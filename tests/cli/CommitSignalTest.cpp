// The join's last steps in the tool's own process, the system calls that make the
// combined file durable and name it noted in order, and a signal sent in the middle of them.
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "tests/cli/Segments.h"
#include "tests/support/RecordedCalls.h"
#include "tests/support/TestFiles.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

class CommitTest : public ::testing::Test {
protected:
    CommitTest() {
        fs::create_directory(Out());
        inputs_ = WritePass({dir_.File("a.hpt"), dir_.File("b.hpt")});
    }
    std::string Out() const { return dir_.File("out"); }
    std::string Combined() const { return Out() + "/a-combined-02.hpt"; }

    cli::JoinOptions Join(bool force) const {
        cli::JoinOptions options;
        options.outputDir = Out();
        options.force = force;
        options.segments = inputs_;
        return options;
    }

    TempDir dir_;
    std::vector<std::string> inputs_;
};

// After a power cut the combined file is whole under its name or not there: flushed before
// it takes its name, and the folder flushed after.
TEST_F(CommitTest, JoinSyncsTheFileBeforeItsNameAndTheFolderAfter) {
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "replacing" : "new");
        CallRecord record;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(cli::RunJoin(Join(force)), 0);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), Combined() + "\n");
        const Calls calls = record.Calls();
        if (force)
            EXPECT_EQ(calls, (Calls{"fsync file", "link hidden", "rename hidden a-combined-02.hpt",
                                    "fsync folder"}));
        else
            EXPECT_EQ(calls, (Calls{"fsync file", "link a-combined-02.hpt", "fsync folder"}));
        EXPECT_TRUE(SameBytes(ReadFile(Combined()), Concatenated(inputs_)));
    }
}

// A signal that comes while the complete file is flushed or named is not lost: the file
// is complete under its name, and the tool then ends by the signal.
TEST_F(CommitTest, SignalDuringTheCommitIsActedOn) {
    for (const bool force : {false, true}) {
        for (const char* call : {"fsync file", "link", "rename", "fsync folder"}) {
            if (!force && std::string(call) == "rename")
                continue;
            SCOPED_TRACE(std::string(call) + (force ? ", replacing" : ""));
            fs::remove(Combined());
            if (force)
                WriteFile(Combined(), "older");
            const SignalInCall signal(call, SIGTERM);
            ::testing::internal::CaptureStdout();
            try {
                cli::RunJoin(Join(force));
                ADD_FAILURE() << "the signal was lost";
            } catch (const cli::Interrupted& interrupted) {
                EXPECT_EQ(interrupted.Signal(), SIGTERM);
                EXPECT_STREQ(interrupted.what(),
                             "interrupted after the combined file was complete");
            }
            ::testing::internal::GetCapturedStdout();
            EXPECT_TRUE(SameBytes(ReadFile(Combined()), Concatenated(inputs_)));
            EXPECT_EQ(NamesIn(Out()), Calls{"a-combined-02.hpt"});
        }
    }
}

// passes --join stops after the join in hand: that file is complete, the passes after it
// are left for the next run, and the JSON says so.
TEST_F(CommitTest, PassesStopAfterTheJoinInHand) {
    const auto later = WritePass({dir_.File("c.hpt"), dir_.File("d.hpt")}, PassStart() + 3'600'000);
    cli::PassesOptions options;
    options.json = true;
    options.join = true;
    options.outputDir = Out();
    options.folder = dir_.Path();
    const SignalInCall signal("fsync file", SIGTERM);
    ::testing::internal::CaptureStdout();
    try {
        cli::RunPasses(options);
        ADD_FAILURE() << "the signal was lost";
    } catch (const cli::Interrupted& interrupted) {
        EXPECT_EQ(interrupted.Signal(), SIGTERM);
    }
    const auto report = nlohmann::json::parse(::testing::internal::GetCapturedStdout());
    ASSERT_EQ(report["passes"].size(), 2u);
    EXPECT_EQ(report["passes"][0]["outcome"], "joined");
    EXPECT_EQ(report["passes"][0]["combined"], Combined());
    EXPECT_EQ(report["passes"][1]["outcome"], "interrupted");
    EXPECT_EQ(NamesIn(Out()), Calls{"a-combined-02.hpt"});
    EXPECT_TRUE(SameBytes(ReadFile(Combined()), Concatenated(inputs_)));
}

} // namespace
} // namespace tavrel::test
