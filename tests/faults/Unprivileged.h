#pragma once

#include <string>

namespace tavrel::test {

// True when file modes do not bind this process (root), so that a test of access denial
// has to run as another user.
bool IgnoresFileModes();

// Runs `testFunction` ("name" or "name:tag") of this test program again in a new process
// of the unprivileged user, with a temporary folder of that user's own. A fresh program
// rather than a forked copy, since a fork of a process running Qt is not safe to go on
// with. Returns that run's exit status: 0 when the function passed.
int RunAsUnprivilegedUser(const std::string& testFunction);

} // namespace tavrel::test
