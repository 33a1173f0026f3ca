#pragma once

#include <string>

namespace tavrel::cli {

// Writes `text` to standard output at once: a script must not take a report cut off for a
// whole one. Throws CommandError (status 2), "standard output: Disk full." and the like.
void PutOut(const std::string& text);

// At the end of the program: flushes and closes standard output (what the parser wrote for
// --help too). Returns `status`, or 2 after saying on standard error what failed.
int FinishStandardOutput(int status);

} // namespace tavrel::cli
