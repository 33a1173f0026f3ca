// The quick-looks kept: one per file and channel, the one unused longest let go first.
#include "window/inspector/PictureCache.h"

#include <gtest/gtest.h>

namespace tavrel::inspector {
namespace {

FileKey Version(int n) {
    return FileKey{.device = 1, .inode = 7, .size = 13864 * n};
}

Picture Drawn(int lines) {
    return {QImage(512, lines, QImage::Format_RGB32), 0, 4};
}

bool Kept(PictureCache& cache, const std::string& path, int version, int channel = 4) {
    return cache.Find(path, Version(version), channel).has_value();
}

TEST(PictureCache, FoundForTheVersionDrawn) {
    PictureCache cache(3);
    cache.Keep("a", Version(1), 4, Drawn(10));
    EXPECT_TRUE(Kept(cache, "a", 1));
    EXPECT_FALSE(Kept(cache, "a", 2));    // the file changed
    EXPECT_FALSE(Kept(cache, "a", 1, 2)); // another channel
    // Whatever the version, the last picture of the file shows until it is drawn again.
    ASSERT_TRUE(cache.Last("a", 4).has_value());
    EXPECT_EQ(cache.Last("a", 4)->image.height(), 10);
    EXPECT_FALSE(cache.Last("a", 2).has_value());

    cache.Keep("a", Version(2), 4, Drawn(20));
    EXPECT_FALSE(Kept(cache, "a", 1));
    EXPECT_TRUE(Kept(cache, "a", 2));
    EXPECT_EQ(cache.Last("a", 4)->image.height(), 20);
}

TEST(PictureCache, TheOneUnusedLongestGoesFirst) {
    PictureCache cache(3);
    cache.Keep("a", Version(1), 4, Drawn(1));
    cache.Keep("b", Version(1), 4, Drawn(1));
    cache.Keep("c", Version(1), 4, Drawn(1));
    EXPECT_TRUE(Kept(cache, "a", 1)); // used: now the last to go
    cache.Last("b", 4);               // looked at, not used
    cache.Keep("d", Version(1), 4, Drawn(1));
    EXPECT_FALSE(Kept(cache, "b", 1));
    EXPECT_TRUE(Kept(cache, "a", 1));
    EXPECT_TRUE(Kept(cache, "c", 1));
    EXPECT_TRUE(Kept(cache, "d", 1));
    // A new version takes its file's place, not a second one.
    cache.Keep("a", Version(2), 4, Drawn(1));
    EXPECT_TRUE(Kept(cache, "c", 1));
    EXPECT_TRUE(Kept(cache, "d", 1));
}

} // namespace
} // namespace tavrel::inspector
