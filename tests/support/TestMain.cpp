// The main of every core test program. Code under test that reaches the report cache finds
// one of the program's own, removed at the end: no test reads or fills the user's cache.
#include "tests/support/CacheHome.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const tavrel::test::CacheHome cacheHome;
    return RUN_ALL_TESTS();
}
