#pragma once

#include "frames/FrameTime.h"
#include "tests/support/hrpt/SegmentGenerator.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel::test {

// 2026-12-11T14:02:11.250Z
frames::UtcMillis PassStart();

// Frames a short test segment holds (ten seconds).
inline constexpr int ShortSegment = 60;

// The generator settings of segment `index` of a pass that starts at `start`: short segments one
// after another without a gap.
SegmentSpec PassSegment(int index, frames::UtcMillis start = PassStart(), int spacecraft = 15);

// Writes a continuous pass of one segment per path; returns the paths.
std::vector<std::string> WritePass(const std::vector<std::string>& paths,
                                   frames::UtcMillis start = PassStart(), int spacecraft = 15);

// Writes whole records of bytes that are not HRPT.
void WriteNoise(const std::string& path, int records);

// The files' bytes one after another.
std::string Concatenated(const std::vector<std::string>& paths);

// Equal bytes; on failure the sizes and the first difference, not the whole files.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);

// Opens a named pipe for writing once a reader has it open, giving up (-1) after
// `seconds`: a tool that never opens it cannot hold the test.
int OpenPipeWriter(const std::string& path, int seconds = 20);

// The bytes in hex, two lower-case digits each.
std::string Hex(const std::string& bytes);

// A work folder with `data` for the segments and `out` for what the tool writes.
class ToolFolders {
protected:
    ToolFolders();
    std::string Data() const { return dir_.File("data"); }
    std::string Out() const { return dir_.File("out"); }
    std::string InData(const std::string& name) const { return Data() + "/" + name; }
    std::string InOut(const std::string& name) const { return Out() + "/" + name; }

    TempDir dir_;
};

// Names in a folder, sorted; hidden ones too.
std::vector<std::string> NamesIn(const std::string& folder);

} // namespace tavrel::test
