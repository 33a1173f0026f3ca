#pragma once

#include <string>
#include <vector>

namespace tavrel::bench {

// Runs `args` (the program first, looked up on PATH) with stdout into `output` (created or
// emptied) and waits for it; throws unless it exits with 0.
void RunProcess(const std::vector<std::string>& args, const std::string& output);

} // namespace tavrel::bench
