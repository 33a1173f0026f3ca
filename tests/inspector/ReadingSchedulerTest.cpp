// The rules of the inspector's reading order, case by case: what comes next, what a new
// request stops, where a job given up goes, and whose result reaches the window.
#include "window/inspector/ReadingScheduler.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tavrel::inspector {
namespace {

// A case is a list of steps, each a request, a job taken, the end of the job in hand, or a
// look at the state:
//   reports a b      | first a b       reports queued, or ahead of the queue
//   ask x [shown]    | ahead x y       picture asked (channel 4; "x/2": channel 2), or to draw
//   ahead cancel | stop | written x y | written  (none) next report a | next picture x | next
//   written report a | next none
//                                     the job handed out, with a stop token not yet used
//   done shown | done kept            the job in hand ends, its result goes to the window or not
//   stopped                           the job in hand ends, given up
//   stopping | running                has the job in hand been asked to stop?
//   asked | not asked | drawing ahead | not drawing ahead
struct Case {
    const char* name;
    std::vector<std::string> steps;
};

const std::vector<Case> Cases = {
    {"reports in the order asked, each once",
     {"reports a b a", "asked", "next report a", "done shown", "reports b c", "next report b",
      "done shown", "next report c", "done shown", "next none", "not asked"}},
    {"reports asked first go ahead, in the order given",
     {"reports a b c", "first c b", "next report c", "done shown", "next report b", "done shown",
      "next report a", "done shown", "next none"}},
    {"the asked picture first, then reports, then pictures drawn ahead",
     {"reports a", "ahead x", "ask y", "next picture y", "done shown", "next report a",
      "done shown", "not asked", "drawing ahead", "next picture x", "done kept",
      "not drawing ahead", "next none"}},
    {"an asked picture takes the thread from one drawn ahead, which is drawn after it",
     {"ahead x y", "next picture x", "running", "ask z", "stopping", "stopped", "next picture z",
      "done shown", "next picture x", "done kept", "next picture y", "done kept", "next none"}},
    {"a picture on screen already waits for the one drawn ahead",
     {"ahead x", "next picture x", "ask z shown", "running", "done kept", "next picture z",
      "done shown", "next none"}},
    {"asked while being drawn ahead: drawn once and shown",
     {"ahead x y", "next picture x", "ask x", "running", "asked", "done shown", "not asked",
      "next picture y", "done kept", "next none"}},
    {"asked while its drawing ahead is being stopped: drawn again and shown",
     {"ahead x y", "next picture x", "ask z", "stopping", "ask x", "stopped", "asked",
      "next picture x", "done shown", "next picture y", "done kept", "next none"}},
    {"asked, then another, then the first again while it stops",
     {"ask x", "next picture x", "ask y", "stopping", "ask x", "stopped", "next picture x",
      "done shown", "next none"}},
    {"a newer asked picture replaces the one not taken yet",
     {"ask x", "ask y", "next picture y", "done shown", "next none"}},
    {"an asked picture replaced while drawn is given up and not shown",
     {"ask x", "next picture x", "ask y", "stopping", "stopped", "next picture y", "done shown",
      "next none"}},
    {"the same channel of another picture is another picture",
     {"ask x", "next picture x", "ask x/2", "stopping", "stopped", "next picture x/2", "done shown",
      "next none"}},
    {"a picture drawn ahead that is no longer wanted is stopped and dropped",
     {"ahead x y", "next picture x", "ahead y z", "stopping", "stopped", "next picture y",
      "done kept", "next picture z", "done kept", "next none"}},
    {"a picture drawn ahead that is still wanted goes on",
     {"ahead x y", "next picture x", "ahead w x", "running", "done kept", "next picture w",
      "done kept", "next none"}},
    {"the same list again changes nothing",
     {"ahead x y", "next picture x", "done kept", "ahead x y", "next picture y", "done kept",
      "next none"}},
    {"reports do not wait for a picture drawn ahead, nor stop it",
     {"ahead x", "next picture x", "reports a", "running", "done kept", "next report a",
      "done shown", "next none"}},
    {"an asked picture does not stop a report",
     {"reports a b", "next report a", "ask x", "running", "done shown", "next picture x",
      "done shown", "next report b", "done shown"}},
    {"cancel: the report in hand is finished, the rest dropped",
     {"reports a b", "ask x", "ahead y", "next picture x", "done shown", "next report a", "cancel",
      "running", "not asked", "not drawing ahead", "done shown", "next none"}},
    {"cancel gives up the picture in hand",
     {"ahead x", "next picture x", "cancel", "stopping", "stopped", "next none"}},
    {"stop gives up the report in hand, which is not asked again",
     {"reports a b", "next report a", "stop", "stopping", "stopped", "next none", "not asked"}},
    {"the join's output is answered without reading it",
     {"reports a b", "written b", "next report a", "done shown", "next written report b",
      "done shown", "written", "reports b", "next report b", "done shown"}},
    {"a report in hand of the join's output is given up and answered unread",
     {"reports a", "next report a", "written a", "stopping", "stopped", "next written report a",
      "done shown", "next none"}},
    {"a picture drawn ahead of the join's output is given up and not drawn",
     {"ahead x y", "next picture x", "written x", "stopping", "stopped", "next picture y",
      "done kept", "next none", "not drawing ahead"}},
    {"an asked picture of the join's output is answered unread",
     {"written x", "ask x", "next written picture x", "done shown"}},
    {"the join's output under another spelling",
     {"written /d//x", "reports /d/./x", "next written report /d/./x", "done shown"}},
    {"the join's and a merge's outputs at once, each answered unread",
     {"reports a b c", "written a c", "next written report a", "done shown", "next report b",
      "done shown", "next written report c", "done shown", "written c", "reports a",
      "next report a", "done shown"}},
};

class Interpreter {
public:
    void Run(const std::string& step) {
        std::istringstream words(step);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        ASSERT_FALSE(w.empty());
        const std::vector<std::string> rest(w.begin() + 1, w.end());
        if (w[0] == "reports" || w[0] == "first")
            scheduler_.QueueReports(rest, w[0] == "first");
        else if (w[0] == "ask")
            scheduler_.AskPicture(Path(w.at(1)), Channel(w.at(1)), w.size() > 2 && w[2] == "shown");
        else if (w[0] == "ahead")
            Ahead(rest);
        else if (w[0] == "cancel")
            scheduler_.Cancel();
        else if (w[0] == "stop")
            scheduler_.Stop();
        else if (w[0] == "written")
            scheduler_.SetWritten(rest);
        else if (w[0] == "next")
            Next(rest);
        else if (w[0] == "done")
            EXPECT_EQ(scheduler_.Finish(false), w.at(1) == "shown");
        else if (w[0] == "stopped")
            EXPECT_FALSE(scheduler_.Finish(true));
        else if (w[0] == "stopping" || w[0] == "running")
            EXPECT_EQ(stop_.stop_requested(), w[0] == "stopping");
        else if (step == "asked" || step == "not asked")
            EXPECT_EQ(scheduler_.Asked(), step == "asked");
        else if (step == "drawing ahead" || step == "not drawing ahead")
            EXPECT_EQ(scheduler_.DrawingAhead(), step == "drawing ahead");
        else
            FAIL() << "unknown step";
    }

private:
    // "x/2": the picture of x in channel 2; "x": in channel 4.
    static std::string Path(const std::string& word) { return word.substr(0, word.find('/')); }
    static int Channel(const std::string& word) {
        const auto slash = word.find('/');
        return slash == std::string::npos ? 4 : std::stoi(word.substr(slash + 1));
    }

    void Ahead(const std::vector<std::string>& paths) { scheduler_.DrawAhead(paths, 4); }

    void Next(const std::vector<std::string>& expected) {
        const std::optional<Job> job = scheduler_.Next();
        if (expected.at(0) == "none") {
            EXPECT_FALSE(job.has_value()) << "handed out " << job->path;
            return;
        }
        ASSERT_TRUE(job.has_value());
        const bool written = expected[0] == "written";
        const std::string& kind = expected.at(written ? 1 : 0);
        const std::string& what = expected.at(written ? 2 : 1);
        EXPECT_EQ(job->written, written);
        EXPECT_EQ(job->kind, kind == "report" ? Job::Kind::Report : Job::Kind::Picture);
        EXPECT_EQ(job->path, kind == "report" ? what : Path(what));
        if (kind == "picture") {
            EXPECT_EQ(job->channel, Channel(what));
        }
        // Every job has its own stop source, whatever happened to the one before.
        EXPECT_TRUE(job->stop.stop_possible());
        EXPECT_FALSE(job->stop.stop_requested());
        stop_ = job->stop;
    }

    ReadingScheduler scheduler_;
    std::stop_token stop_;
};

TEST(ReadingScheduler, Rules) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        Interpreter interpreter;
        for (const std::string& step : c.steps) {
            SCOPED_TRACE(step);
            interpreter.Run(step);
            if (::testing::Test::HasFatalFailure())
                break;
        }
    }
}

} // namespace
} // namespace tavrel::inspector
