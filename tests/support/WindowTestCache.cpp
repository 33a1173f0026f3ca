// Compiled into every window test program (tavrel_window_test): from before main() on, the
// report cache the inspector opens is the program's own, never the user's ~/.cache. Each
// test's StartFolder gives it a fresh one of its own besides.
#include "tests/support/CacheHome.h"

namespace {

const tavrel::test::CacheHome ProgramCache;

} // namespace
