#include "cli/Commands.h"

#include "cli/CommandCache.h"
#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/JoinSegments.h"
#include "cli/PassJob.h"
#include "cli/WatchLog.h"
#include "frames/CachedInspection.h"
#include "frames/PassScheduler.h"
#include "frames/ProblemText.h"
#include "frames/Thumbnail.h"
#include "join/JoinPlan.h"
#include "runtime/FileKey.h"
#include "runtime/FileSystem.h"
#include "runtime/FolderReader.h"
#include "runtime/FolderWatch.h"
#include "runtime/InOutError.h"
#include "runtime/RecordSize.h"

#include <cerrno>
#include <csignal>
#include <map>
#include <poll.h>
#include <set>
#include <sys/stat.h>

namespace tavrel::cli {

namespace {

using Clock = std::chrono::steady_clock;
using Moment = Clock::time_point;

// A signal seen between two steps: nothing was in hand.
constexpr const char* Between = "";

// Waits until the folder has news, a signal the guard catches comes, or `until`. Without
// `until` the wait takes no processor time however long it lasts.
void Wait(int fd, const InterruptGuard& guard, std::optional<Moment> until) {
    sigset_t signals;
    sigset_t previous;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals, signal);
    // Held back until the wait itself lets them in, so that one cannot slip in between the
    // look at the guard and the wait, and be waited through.
    ::sigprocmask(SIG_BLOCK, &signals, &previous);
    if (!guard.Caught()) {
        timespec timeout{};
        timespec* limit = nullptr;
        if (until) {
            const auto left = std::max(Clock::duration::zero(), *until - Clock::now());
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
            timeout.tv_sec = static_cast<time_t>(seconds.count());
            timeout.tv_nsec = static_cast<long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
            limit = &timeout;
        }
        pollfd ready{fd, POLLIN, 0};
        ::ppoll(&ready, 1, limit, &previous);
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// What sits at `path` when it is not a plain file, for a message; empty for a file.
std::string OddEntryAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    if (S_ISDIR(st.st_mode))
        return "a folder";
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    return "something that is not a file";
}

class Watcher final {
public:
    Watcher(const WatchOptions& options, FolderWatch& watch, const InterruptGuard& guard,
            frames::ReportStore* cache)
        : options_(options), watch_(watch), guard_(guard), cache_(cache), log_(options.json),
          scheduler_({std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::duration<double>(options.settleSeconds)),
                      std::chrono::seconds(1), frames::DefaultPassBreakSeconds}) {
        jobOptions_.outputDir = options.outputDir;
        jobOptions_.year = options.year;
        jobOptions_.merge = options.merge;
        jobOptions_.cache = cache;
    }

    int Run() {
        log_.Watching(options_.folder, options_.outputDir, options_.settleSeconds, options_.merge);
        try {
            Scan(true);
            for (;;) {
                Step();
                guard_.Check(Between);
                Wait(watch_.Descriptor(), guard_, scheduler_.NextWake(Clock::now()));
                guard_.Check(Between);
                Take(watch_.Read());
            }
        } catch (const Interrupted& interrupted) {
            log_.Stopped(interrupted.Signal(), interrupted.what());
            return ExitDone;
        }
    }

private:
    // Every segment in the folder, told to the scheduler: at the start as changed when it
    // was last written (a file older than the settle time is settled), after lost events
    // as changed now when it is not the file last read.
    void Scan(bool start) {
        std::vector<FolderEntry> entries;
        try {
            entries = ReadFolder(options_.folder);
        } catch (const EInOutError& error) {
            FailInOut(options_.folder, error.what());
        }
        const Moment now = Clock::now();
        const auto wallNow = std::chrono::system_clock::now();
        std::set<std::string> present;
        for (const FolderEntry& entry : entries) {
            if (!frames::IsPassSegmentName(entry.Name))
                continue;
            const std::string path = JoinPath(options_.folder, entry.Name);
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                continue;
            present.insert(path);
            if (start) {
                const auto written = std::chrono::system_clock::time_point(
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::seconds(st.st_mtim.tv_sec) +
                        std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
                const auto age =
                    std::max(std::chrono::system_clock::duration::zero(), wallNow - written);
                scheduler_.Changed(path, now - std::chrono::duration_cast<Clock::duration>(age));
                known_.try_emplace(path);
            } else {
                const auto found = known_.find(path);
                if (found == known_.end() || !found->second || *found->second != KeyOf(st)) {
                    scheduler_.Changed(path, now);
                    known_.try_emplace(path);
                }
            }
        }
        for (auto it = known_.begin(); it != known_.end();) {
            if (present.contains(it->first)) {
                ++it;
                continue;
            }
            scheduler_.Removed(it->first, now);
            it = known_.erase(it);
        }
    }

    void Take(const std::vector<FolderWatch::Event>& events) {
        const Moment now = Clock::now();
        for (const auto& event : events) {
            using Kind = FolderWatch::Event::Kind;
            switch (event.kind) {
            case Kind::Overflow:
                Scan(false);
                break;
            case Kind::FolderGone:
                throw CommandError(ExitInOut, options_.folder +
                                                  ": the folder watched is gone (removed, "
                                                  "moved away or unmounted)");
            case Kind::Changed:
            case Kind::Removed: {
                if (event.isFolder || !frames::IsPassSegmentName(event.name))
                    break;
                const std::string path = JoinPath(options_.folder, event.name);
                if (event.kind == Kind::Changed) {
                    scheduler_.Changed(path, now);
                    known_.try_emplace(path);
                } else {
                    scheduler_.Removed(path, now);
                    known_.erase(path);
                    unreadable_.erase(path);
                }
                break;
            }
            }
        }
    }

    void Step() {
        ReadDue();
        for (const frames::Pass& pass : scheduler_.NewPasses())
            log_.Seen(pass);
        const std::vector<frames::Pass> settled = scheduler_.Settled(Clock::now());
        for (const frames::Pass& pass : settled) {
            guard_.Check(Between);
            Handle(pass);
        }
        // Daily, as passes come: a quiet watcher has no timer for it.
        if (!settled.empty() && cache_ != nullptr)
            cache_->PruneIfDue();
        if (options_.thumbnails)
            for (const std::string& segment : scheduler_.SettledSegments(Clock::now())) {
                guard_.Check(Between);
                DrawThumbnailOf(segment);
            }
    }

    void ReadDue() {
        for (const std::string& path : scheduler_.ToRead(Clock::now())) {
            guard_.Check(Between);
            const auto year = years_.find(path);
            Read(path, year != years_.end() ? std::optional(year->second) : options_.year);
        }
        if (options_.year)
            for (const auto& [path, year] : YearsToChange()) {
                guard_.Check(Between);
                Read(path, year);
            }
    }

    // With a year given for the folder's earliest frame, the files whose first frame lies
    // after New Year from it are read with the year after, and back when that changes.
    std::map<std::string, int> YearsToChange() const {
        std::vector<std::string> paths;
        std::vector<std::optional<frames::UtcMillis>> firstTimes;
        for (const auto& [path, year] : years_) {
            const auto* report = scheduler_.ReportOf(path);
            if (report == nullptr || !*report || !(*report)->firstTime)
                continue;
            const frames::DayTime first = frames::SplitTime(*(*report)->firstTime);
            paths.push_back(path);
            firstTimes.push_back(
                frames::FrameTime(*options_.year, first.dayOfYear, first.millisecondsOfDay));
        }
        std::map<std::string, int> changes;
        const std::vector<bool> next = frames::StartsInNextYear(firstTimes, *options_.year);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const int wanted = *options_.year + (next[i] ? 1 : 0);
            if (years_.at(paths[i]) != wanted)
                changes[paths[i]] = wanted;
        }
        return changes;
    }

    void Read(const std::string& path, std::optional<int> year) {
        std::optional<frames::SegmentReport> report;
        const std::optional<FileKey> key = KeyOf(path);
        try {
            report = frames::InspectCached(path, cache_, {.year = year, .stop = {}});
            unreadable_.erase(path);
        } catch (const EInOutError& error) {
            // Once for each error, not at every reading of a file still written.
            std::string& told = unreadable_[path];
            if (told != error.what())
                log_.Unreadable(path, error.what());
            told = error.what();
        }
        known_[path] = key;
        if (year)
            years_[path] = *year;
        scheduler_.Reported(path, std::move(report), Clock::now());
    }

    // The pass's output, when the pass is one that would be written there: a file there is
    // the pass written before, anything else takes its name. Looked at before the pass's
    // files are opened, so that a pass written before costs nothing and says nothing on
    // standard error.
    bool OutputThere(const frames::Pass& pass) {
        const std::size_t count = pass.segments.size();
        // A merge goes ahead over the problems a join refuses for.
        if (count < 2 || count > static_cast<std::size_t>(MaxSegments) ||
            (!options_.merge && pass.problems > 0))
            return false;
        const std::string& first = pass.segments.front().path;
        const std::string output =
            options_.merge ? JoinPath(options_.outputDir,
                                      MergedFileName(BareName(first), static_cast<int>(count)))
                           : CombinedPath(options_.outputDir, first, static_cast<int>(count));
        struct stat st {};
        if (::lstat(output.c_str(), &st) != 0)
            return false;
        const PassOutcome outcome{"output exists", std::nullopt, std::nullopt, options_.merge};
        const std::string odd = OddEntryAt(output);
        if (odd.empty())
            log_.LeftAlone(pass, outcome, "output exists: " + output);
        else
            log_.Failed(pass, outcome, output + " is taken by " + odd);
        return true;
    }

    void Handle(const frames::Pass& pass) {
        log_.Settled(pass);
        if (OutputThere(pass))
            return;
        int status = ExitDone;
        PassOutcome outcome;
        try {
            outcome = HandlePass(pass, jobOptions_, guard_, status);
        } catch (const Interrupted&) {
            throw;
        } catch (const std::exception& error) {
            outcome = {"I/O error", std::nullopt, error.what()};
        }
        if (outcome.combined) {
            struct stat st {};
            const std::int64_t bytes = ::stat(outcome.combined->c_str(), &st) == 0 ? st.st_size : 0;
            log_.Written(pass, outcome, bytes / static_cast<std::int64_t>(RecordBytes));
        } else if (outcome.outcome == "one segment" || outcome.outcome == "output exists") {
            log_.LeftAlone(pass, outcome, outcome.outcome);
        } else if (outcome.outcome == "problems" && !outcome.error) {
            std::string text = "not written for its problems";
            std::string separator = ": ";
            for (const std::string& problem :
                 frames::DescribeProblems(pass.segments, pass.continuity)) {
                text += separator + problem;
                separator = "; ";
            }
            log_.Failed(pass, outcome, text);
        } else {
            log_.Failed(pass, outcome, outcome.error.value_or(outcome.outcome));
        }
    }

    void DrawThumbnailOf(const std::string& segment) {
        const frames::ThumbnailResult result = frames::DrawThumbnail(segment, {});
        if (result.outcome == frames::ThumbnailOutcome::Written)
            log_.Thumbnail(segment, result.path);
        else if (result.outcome == frames::ThumbnailOutcome::Failed)
            log_.ThumbnailFailed(result.path, result.error);
    }

    const WatchOptions& options_;
    FolderWatch& watch_;
    const InterruptGuard& guard_;
    frames::ReportStore* cache_;
    WatchLog log_;
    frames::PassScheduler scheduler_;
    PassJobOptions jobOptions_;
    // The files known, with the key of the version last read.
    std::map<std::string, std::optional<FileKey>> known_;
    // The year each file's first frame was last reckoned in, with --year.
    std::map<std::string, int> years_;
    // The error told for each file that could not be read.
    std::map<std::string, std::string> unreadable_;
};

} // namespace

int RunWatch(const WatchOptions& options) {
    std::optional<FolderWatch> watch;
    try {
        watch.emplace(options.folder);
    } catch (const EInOutError& error) {
        FailInOut(options.folder, error.what());
    }
    const auto cache = OpenCommandCache(options.noCache);
    // Caught from here on: a signal ends the watch between two steps, or gives up the file
    // being written.
    InterruptGuard guard;
    return Watcher(options, *watch, guard, cache.get()).Run();
}

} // namespace tavrel::cli
