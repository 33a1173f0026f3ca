#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace tavrel::cli {

// One line on a terminal's stderr that shows how far a copy is (percent, MB/s, time
// left) and that a final line replaces. Prints nothing when stderr is not a terminal.
class ProgressLine final {
public:
    // `total` is unknown when a pipe is among the inputs.
    ProgressLine(std::FILE* stream, std::optional<std::int64_t> total);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool Shown() const { return shown_; }
    // A note of what happens before the copy ("inspecting 2 of 6 ...").
    void Note(const std::string& text);
    void Update(std::int64_t done);
    // Replaces the line by `text`.
    void Finish(const std::string& text);
    // Clears the line so that a message can follow on a clean line.
    void Clear();

private:
    void Put(const std::string& text);

    std::FILE* stream_;
    std::optional<std::int64_t> total_;
    bool shown_;
    int width_ = 0; // the terminal's columns; 0 when unknown
    bool dirty_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDrawn_{};
};

// "85.7 MB in 0.3 s (285.7 MB/s)"
std::string CopySummary(std::int64_t bytes, double seconds);

} // namespace tavrel::cli
