// Listing a folder of 20,000 segments into the file list, against listing and sorting
// the same names with std::filesystem alone.
#include "bench/SegmentFolder.h"
#include "bench/window/Paired.h"
#include "toolkit/FileListBox.h"

#include <QApplication>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace tavrel::bench {
namespace {

// The first characters that differ after tolower decide the order. When one name is a caseless
// prefix of the other, the shorter goes first, so "Pass" precedes "pass_01" (4 < 7). Equal-length
// names that match caselessly fall back to byte order, so "ABC" precedes "abc" and the order stays
// strict.
bool CaselessBefore(const std::string& a, const std::string& b) {
    const auto lower = [](unsigned char c) { return std::tolower(c); };
    const auto mismatch =
        std::mismatch(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
            // Characters go through unsigned char first because std::tolower is undefined for
            // negative values other than EOF.
            return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
        });
    if (mismatch.first == a.end() || mismatch.second == b.end()) {
        if (a.size() != b.size())
            return a.size() < b.size();
        return a < b;
    }
    return lower(static_cast<unsigned char>(*mismatch.first)) <
           lower(static_cast<unsigned char>(*mismatch.second));
}

bool IsSegmentName(const std::string& name) {
    // Hidden names are refused, and so is the bare name ".hpt". The extension test below is
    // caseless, so "PASS.HPT" counts.
    if (name.starts_with('.') || name.size() < 4)
        return false;
    std::string extension = name.substr(name.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".hpt";
}

std::size_t ListBare(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        // The name test comes first, so the file-type query is made only for names ending in .hpt.
        if (IsSegmentName(name) && entry.is_regular_file())
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), CaselessBefore);
    // Keeps the sort from being optimised away as unused.
    benchmark::DoNotOptimize(names.data());
    return names.size();
}

void BM_ListingBare(benchmark::State& state) {
    const std::string folder = ListingFolder().Path();
    std::size_t listed = 0;
    for (auto _ : state)
        listed = ListBare(folder);
    state.counters["listed"] = static_cast<double>(listed);
}

// SetDirectory alone, on a hidden list.
void BM_ListingFileListBox(benchmark::State& state) {
    const std::string folder = ListingFolder().Path();
    FileListBox list;
    list.SetMask("*.hpt");
    for (auto _ : state)
        list.SetDirectory(folder);
    state.counters["listed"] = static_cast<double>(list.Count());
}

// As the window shows it: visible, with the layout and paint that follow.
void BM_ListingFileListBoxShown(benchmark::State& state) {
    const std::string folder = ListingFolder().Path();
    FileListBox list;
    list.resize(177, 205);
    list.SetMask("*.hpt");
    list.show();
    // Lets the first show's layout and paint finish before timing, so the first iteration does not
    // carry them.
    QApplication::processEvents();
    for (auto _ : state) {
        list.SetDirectory(folder);
        QApplication::processEvents();
    }
    state.counters["listed"] = static_cast<double>(list.Count());
}

// Both in the same iterations, taking turns.
void BM_ListingPaired(benchmark::State& state) {
    const std::string folder = ListingFolder().Path();
    FileListBox list;
    list.SetMask("*.hpt");
    // The filesystem listing is the peer and the list box the subject, so the reported time is the
    // list box's; ListBare's count is dropped.
    RunPaired(state, {.Run = [&] { ListBare(folder); }},
              {.Run = [&] { list.SetDirectory(folder); }});
}

BENCHMARK(BM_ListingBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingFileListBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingFileListBoxShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingPaired)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavrel::bench
