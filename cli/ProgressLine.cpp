/*
 * Draws a single self-overwriting status line on a stream, and formats the summary of a finished
 * copy. The constructor decides once whether anything is drawn (only when the stream is a
 * terminal) and reads the terminal's column count. Put is the only writer, and Note, Update and
 * Finish all go through it. dirty_ records whether a line is on screen, so that Clear and the
 * destructor erase only what was drawn.
 */
#include "cli/ProgressLine.h"

#include "cli/TextTable.h"

#include <cmath>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tavrel::cli {

namespace {

// snprintf truncates anything past the 96-byte buffer rather than overflowing it.
std::string Format(const char* format, double a, double b = 0, double c = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

std::string Duration(double seconds) {
    // Rounds to whole seconds before splitting, so 125.6 s becomes 126 and prints "2:06".
    const long long whole = std::llround(seconds);
    return Format("%.0f:%02.0f", static_cast<double>(whole / 60), static_cast<double>(whole % 60));
}

} // namespace

std::string CopySummary(std::int64_t bytes, double seconds) {
    const double megabytes = static_cast<double>(bytes) / 1e6;
    // A zero or negative time gives the size alone, which avoids dividing by zero.
    if (seconds <= 0)
        return Format("%.1f MB", megabytes);
    return Format("%.1f MB in %.1f s (%.1f MB/s)", megabytes, seconds, megabytes / seconds);
}

// width_ stays 0 when the stream is not a terminal or the ioctl fails, and Put then draws the text
// uncut.
ProgressLine::ProgressLine(std::FILE* stream, std::optional<std::int64_t> total)
    : stream_(stream), total_(total), shown_(::isatty(::fileno(stream)) == 1) {
    struct winsize size {};
    if (shown_ && ::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0)
        width_ = size.ws_col;
}

ProgressLine::~ProgressLine() {
    Clear();
}

void ProgressLine::Put(const std::string& text) {
    if (!shown_)
        return;
    // Back to the line's start, the text, then clear what a longer earlier text left. One
    // column short of the width: a full line would wrap on some terminals.
    const std::string shown = width_ > 1 ? CutToWidth(text, width_ - 1) : text;
    std::fprintf(stream_, "\r%s\033[K", shown.c_str());
    std::fflush(stream_);
    // Tells Clear that there is a line to erase.
    dirty_ = true;
}

void ProgressLine::Note(const std::string& text) {
    Put(text);
}

void ProgressLine::Update(std::int64_t done) {
    if (!shown_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // lastDrawn_ starts at the clock's epoch, so the first call always draws. Later calls within
    // 100 ms are dropped, so the last value may never appear until Finish replaces the line.
    if (now - lastDrawn_ < std::chrono::milliseconds(100))
        return;
    lastDrawn_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // For example, 50,000,000 bytes in 2 s gives 25.0 MB/s.
    const double rate = seconds > 0 ? static_cast<double>(done) / 1e6 / seconds : 0;
    std::string text;
    if (total_ && *total_ > 0) {
        text = Format("%3.0f %%  %.1f MB/s",
                      100.0 * static_cast<double>(done) / static_cast<double>(*total_), rate);
        if (rate > 0)
            text += "  " + Duration(static_cast<double>(*total_ - done) / 1e6 / rate) + " left";
    } else {
        // An unknown or zero total shows the bytes and the rate only.
        text = Format("%.1f MB  %.1f MB/s", static_cast<double>(done) / 1e6, rate);
    }
    Put(text);
}

void ProgressLine::Finish(const std::string& text) {
    if (!shown_)
        return;
    Put(text);
    std::fputc('\n', stream_);
    std::fflush(stream_);
    // After the newline the text is a finished line, so Clear must no longer erase it.
    dirty_ = false;
}

void ProgressLine::Clear() {
    if (!shown_ || !dirty_)
        return;
    std::fputs("\r\033[K", stream_);
    std::fflush(stream_);
    dirty_ = false;
}

} // namespace tavrel::cli
