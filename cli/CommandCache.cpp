/*
 * Opens the user's report store at its default path unless caching is off, sends its warnings to
 * standard error, and prunes it when due.
 */
#include "cli/CommandCache.h"

#include <cstdio>

namespace tavrel::cli {

std::unique_ptr<frames::ReportStore> OpenCommandCache(bool noCache) {
    if (noCache)
        return nullptr;
    auto store = std::make_unique<frames::ReportStore>(
        frames::DefaultReportStorePath(),
        [](const auto& text) { std::fprintf(stderr, "tavrel-join: warning: %s\n", text.c_str()); });
    store->PruneIfDue();
    return store;
}

} // namespace tavrel::cli
