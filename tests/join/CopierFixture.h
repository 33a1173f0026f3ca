#pragma once

#include "join/JoinPlan.h"
#include "tests/support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace tavrel::test {

inline constexpr std::size_t Record = 13864;

// Entries of /proc/self/fd: a copy that fails must not leave one behind.
inline long CountOpenDescriptors() {
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    return std::distance(begin(entries), end(entries));
}

// Segments in a fresh folder and a plan over them.
class CopierTest : public ::testing::Test {
protected:
    // Writes a segment of whole records plus `extraBytes`; each call gets other bytes.
    std::string Segment(const std::string& name, int records, int extraBytes = 0) {
        return MakeSegment(dir.File(name), records, ++seed_, extraBytes);
    }

    // A plan joining the named files of the folder into `output` there.
    JoinPlan PlanFor(const std::vector<std::string>& names,
                     const std::string& output = "out-combined-02.hpt") const {
        JoinPlan plan;
        plan.JoinCount = static_cast<int>(names.size());
        plan.LastPosition = plan.JoinCount - 1;
        for (const auto& name : names)
            plan.JoinInputs.push_back(dir.File(name));
        plan.OutputPath = dir.File(output);
        return plan;
    }

    TempDir dir;

private:
    int seed_ = 0;
};

} // namespace tavrel::test
