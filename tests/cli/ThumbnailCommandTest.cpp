// tavrel-join thumbnail: draws name.thumb.jpg from the frames, where the window looks.
#include "tests/cli/Segments.h"
#include "tests/cli/ToolProcess.h"
#include "tests/support/DecodedJpeg.h"
#include "tests/support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

// Channel 4 bright in the first 200 records and dark after them; channel 1 the other way
// round.
std::uint16_t BrightStart(int record, int, int channel) {
    return ((record < 200) == (channel != 1)) ? 900 : 100;
}

void WriteSegmentOf(const std::string& path, int frames) {
    SegmentSpec spec = PassSegment(0);
    spec.frames = frames;
    spec.pixel = BrightStart;
    WriteSegment(path, spec);
}

// The row of the thumbnail of a segment of `frames` records that shows `record`.
int RowOf(int record, int frames, int height) {
    const int quickLookRows = (frames + 3) / 4;
    return record / 4 * height / quickLookRows;
}

DecodedJpeg Decoded(const std::string& path) {
    const std::string bytes = ReadFile(path);
    return DecodeJpeg(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The grey level in the middle of a row of the decoded picture.
int GreyAt(const DecodedJpeg& picture, int row) {
    return picture
        .Rgb[(static_cast<std::size_t>(row) * static_cast<std::size_t>(picture.Width) + 256) * 3];
}

TEST(ThumbnailCommand, DrawsTheWholeSegmentNorthUpFittedToThePreview) {
    struct Case {
        int frames;
        int height; // of the picture: a line for four records, at most 270
    };
    for (const Case c : {Case{1080, 270}, Case{4000, 270}, Case{400, 100}, Case{3, 1}}) {
        TempDir dir;
        const std::string segment = dir.File("pass.hpt");
        WriteSegmentOf(segment, c.frames);
        const ToolResult result = RunTool({{"thumbnail", segment}});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "written " + dir.File("pass.thumb.jpg") + "\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"pass.hpt", "pass.thumb.jpg"}));

        const DecodedJpeg picture = Decoded(dir.File("pass.thumb.jpg"));
        ASSERT_EQ(picture.ErrorCode, 0) << c.frames;
        EXPECT_EQ(picture.Width, 512) << c.frames;
        EXPECT_EQ(picture.Height, c.height) << c.frames;
        if (c.height >= 100) {
            // The first records at the top.
            EXPECT_GE(GreyAt(picture, RowOf(100, c.frames, c.height)), 240) << c.frames;
            EXPECT_LE(GreyAt(picture, c.height - 1), 15) << c.frames;
        }
    }
}

TEST(ThumbnailCommand, ASegmentNamedInTheWorkingFolderGetsItsThumbnailThere) {
    TempDir dir;
    WriteSegmentOf(dir.File("pass.HPT"), 400);
    const ToolResult result = RunTool({{"thumbnail", "pass.HPT"}, dir.Path()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "written pass.thumb.jpg\n");
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"pass.HPT", "pass.thumb.jpg"}));
}

// Named without a folder, a segment's thumbnail in another letter case is found beside it
// in the working folder, as with a whole path, and kept.
TEST(ThumbnailCommand, AThumbnailInTheWorkingFolderIsFoundInAnyLetterCase) {
    TempDir dir;
    WriteSegmentOf(dir.File("pass.hpt"), 400);
    WriteFile(dir.File("PASS.THUMB.JPG"), "the recorder's own");
    const ToolResult result = RunTool({{"thumbnail", "pass.hpt"}, dir.Path()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "kept PASS.THUMB.JPG (exists; --force replaces it)\n");
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"PASS.THUMB.JPG", "pass.hpt"}));
}

TEST(ThumbnailCommand, ChannelChoosesThePictureDrawn) {
    TempDir dir;
    const std::string segment = dir.File("pass.hpt");
    WriteSegmentOf(segment, 1080);
    const ToolResult result = RunTool({{"thumbnail", "--channel", "1", segment}});
    EXPECT_EQ(result.status, 0) << result.err;
    const DecodedJpeg picture = Decoded(dir.File("pass.thumb.jpg"));
    EXPECT_LE(GreyAt(picture, RowOf(100, 1080, 270)), 15);
    EXPECT_GE(GreyAt(picture, 269), 240);

    for (const char* channel : {"0", "6", "x"}) {
        const ToolResult wrong = RunTool({{"thumbnail", "--force", "--channel", channel, segment}});
        EXPECT_EQ(wrong.status, 1) << channel;
        EXPECT_EQ(wrong.out, "") << channel;
    }
    EXPECT_LE(GreyAt(Decoded(dir.File("pass.thumb.jpg")), RowOf(100, 1080, 270)), 15);
}

TEST(ThumbnailCommand, KeepsAThumbnailTheWindowShowsUnlessForced) {
    TempDir dir;
    const std::string exact = dir.File("a.hpt");
    const std::string otherCase = dir.File("B.HPT");
    const std::string inTheWay = dir.File("c.hpt");
    for (const auto& segment : {exact, otherCase, inTheWay})
        WriteSegmentOf(segment, 1080);
    WriteFile(dir.File("a.thumb.jpg"), "the recorder's own");
    WriteFile(dir.File("b.thumb.jpg"), "found without regard to letter case");
    fs::create_directory(dir.File("c.thumb.jpg"));

    const ToolResult kept = RunTool({{"thumbnail", exact, otherCase}});
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(kept.out, "kept " + dir.File("a.thumb.jpg") + " (exists; --force replaces it)\n" +
                            "kept " + dir.File("b.thumb.jpg") + " (exists; --force replaces it)\n");
    EXPECT_EQ(ReadFile(dir.File("a.thumb.jpg")), "the recorder's own");
    EXPECT_EQ(ReadFile(dir.File("b.thumb.jpg")), "found without regard to letter case");

    // A folder of that name is no thumbnail: the window shows none, and it is not replaced.
    const ToolResult blocked = RunTool({{"thumbnail", inTheWay}});
    EXPECT_EQ(blocked.status, 2);
    EXPECT_EQ(blocked.err, "tavrel-join: " + dir.File("c.thumb.jpg") + ": File access denied.\n");

    const ToolResult forced = RunTool({{"thumbnail", "--force", exact, otherCase}});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.out,
              "written " + dir.File("a.thumb.jpg") + "\nwritten " + dir.File("B.thumb.jpg") + "\n");
    EXPECT_EQ(Decoded(dir.File("a.thumb.jpg")).Height, 270);
    // Written under exactly the name the window looks for first; the other is left alone.
    EXPECT_EQ(Decoded(dir.File("B.thumb.jpg")).Height, 270);
    EXPECT_EQ(ReadFile(dir.File("b.thumb.jpg")), "found without regard to letter case");
    EXPECT_EQ(NamesIn(dir.Path()),
              (std::vector<std::string>{"B.HPT", "B.thumb.jpg", "a.hpt", "a.thumb.jpg",
                                        "b.thumb.jpg", "c.hpt", "c.thumb.jpg"}));
}

TEST(ThumbnailCommand, SegmentsWithoutPicturesFailAloneAndTheOthersAreDrawn) {
    TempDir dir;
    WriteSegmentOf(dir.File("a.hpt"), 400);
    WriteNoise(dir.File("noise.hpt"), 8);
    WriteSegmentOf(dir.File("z.hpt"), 400);

    const ToolResult notHrpt =
        RunTool({{"thumbnail", dir.File("a.hpt"), dir.File("noise.hpt"), dir.File("z.hpt")}});
    EXPECT_EQ(notHrpt.status, 3);
    EXPECT_EQ(notHrpt.out,
              "written " + dir.File("a.thumb.jpg") + "\nwritten " + dir.File("z.thumb.jpg") + "\n");
    EXPECT_EQ(notHrpt.err, "tavrel-join: " + dir.File("noise.hpt") +
                               ": not HRPT (no frame in sync); no thumbnail\n");
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"a.hpt", "a.thumb.jpg", "noise.hpt",
                                                             "z.hpt", "z.thumb.jpg"}));

    // An I/O error tells a script more than a file that is not HRPT.
    const ToolResult unreadable = RunTool(
        {{"thumbnail", "--force", dir.File("noise.hpt"), dir.File("gone.hpt"), dir.File("a.hpt")}});
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_EQ(unreadable.out, "written " + dir.File("a.thumb.jpg") + "\n");
    EXPECT_NE(unreadable.err.find("tavrel-join: " + dir.File("gone.hpt") + ": File not found.\n"),
              std::string::npos)
        << unreadable.err;
}

TEST(ThumbnailCommand, AnUnwritableFolderIsAnIOErrorAndLeavesNothing) {
    // As root file modes do not bind: run the tool as the unprivileged user, from a copy
    // that user can reach.
    TempDir runner;
    const std::string program = runner.File("tavrel-join");
    fs::copy_file(ToolPath(), program);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory(runner.File("data"));
    WriteSegmentOf(runner.File("data/a.hpt"), 400);
    GiveToUnprivilegedUser(runner.Path());
    fs::permissions(runner.Path(), fs::perms::all);
    ASSERT_EQ(::chmod(runner.File("data").c_str(), 0555), 0);

    ToolCall call{{"thumbnail", runner.File("data/a.hpt")}};
    call.unprivileged = true;
    call.program = program;
    const ToolResult result = RunTool(call);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "tavrel-join: " + runner.File("data/a.thumb.jpg") + ": File access denied.\n");
    EXPECT_EQ(NamesIn(runner.File("data")), std::vector<std::string>{"a.hpt"});
    ASSERT_EQ(::chmod(runner.File("data").c_str(), 0755), 0);
}

} // namespace
} // namespace tavrel::test
