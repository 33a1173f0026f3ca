#pragma once

#include "frames/ReportStore.h"

#include <memory>

namespace tavrel::cli {

// The user's report cache for one run of a command, pruned when that is due; none with
// --no-cache. Its warnings go to standard error as "tavrel-join: warning: ..." and never
// change the exit status.
std::unique_ptr<frames::ReportStore> OpenCommandCache(bool noCache);

} // namespace tavrel::cli
