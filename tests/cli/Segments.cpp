/*
 * Shared helpers for the command-line tests. PassSegment gives each segment of a pass its start
 * time and first minor frame from its index, and WritePass writes one such segment per path, so
 * the files form one gapless pass. Other helpers write non-HRPT noise, compare bytes with a short
 * failure message, open a named pipe's write end, format hex, list folders and set up a work
 * folder.
 */
#include "tests/cli/Segments.h"

#include "tests/support/TestFiles.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace tavrel::test {

frames::UtcMillis PassStart() {
    return frames::FrameTime(2026, 345, ((14 * 60 + 2) * 60 + 11) * 1000 + 250);
}

SegmentSpec PassSegment(int index, frames::UtcMillis start, int spacecraft) {
    SegmentSpec spec;
    spec.spacecraft = spacecraft;
    spec.frames = ShortSegment;
    // Six frames a second: a whole number of seconds per segment.
    spec.start = start + frames::UtcMillis{index} * ShortSegment * 1000 / 6;
    // For example, segment 1 starts 1 * 60 * 1000 / 6 = 10000 ms after the pass. Its minor-frame
    // count continues a cycle of 1 to 3: (1 * 60) % 3 + 1 = 1.
    spec.firstMinorFrame = (index * ShortSegment) % 3 + 1;
    return spec;
}

std::vector<std::string> WritePass(const std::vector<std::string>& paths, frames::UtcMillis start,
                                   int spacecraft) {
    for (std::size_t i = 0; i < paths.size(); ++i)
        WriteSegment(paths[i], PassSegment(static_cast<int>(i), start, spacecraft));
    return paths;
}

void WriteNoise(const std::string& path, int records) {
    const auto bytes = MakeNoise(records);
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string Concatenated(const std::vector<std::string>& paths) {
    std::string bytes;
    for (const auto& path : paths)
        bytes += ReadFile(path);
    return bytes;
}

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // Given both end iterators, mismatch stops at the shorter string, so when one is a prefix of
    // the other the reported byte is the shorter length.
    const auto at = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure()
           << actual.size() << " bytes where " << expected.size() << " were expected; first "
           << "difference at byte " << (at.first - actual.begin());
}

int OpenPipeWriter(const std::string& path, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // Without a reader the open fails (ENXIO) instead of waiting.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

std::string Hex(const std::string& bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        text += Digits[static_cast<unsigned char>(c) >> 4];
        text += Digits[static_cast<unsigned char>(c) & 0xF];
    }
    return text;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The directory iterator's order is unspecified; sorting makes the list comparable with an
    // expected vector.
    std::sort(names.begin(), names.end());
    return names;
}

// Both subfolders exist from construction, so tests can use Data() and Out() at once;
// create_directory does nothing when one is already there.
ToolFolders::ToolFolders() {
    std::filesystem::create_directory(Data());
    std::filesystem::create_directory(Out());
}

} // namespace tavrel::test
