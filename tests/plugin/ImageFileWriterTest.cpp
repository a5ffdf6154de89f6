// The still-image and numbered writers: the files they leave and the questions they ask.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

#include "OutputTestSupport.h"
#include "media/ImageService.h"
#include "plugin/ImageFileWriter.h"
#include "system/Service.h"
#include "system/Text.h"

using namespace OutputTest;
using Plugin::SequentialFileSaveFile;
using Plugin::StillImageSaveFile;

namespace {

// Each test gets its own folder and a source of 8 x 6 frames. A pixel's expected value is
// pixelByte(frame, x, y, channel) with channels 0 to 3 being blue, green, red and alpha, so a file
// read back can be checked against the very frame it should hold.
class ImageWriterTest : public ::testing::Test {
protected:
    System::ServiceHolder<Media::ImageService> images;
    TempFolder folder;
    FakeSource source;
    // The size has to agree with the 8 and 6 the tests pass to sceneOf and compare the pictures
    // with.
    ImageWriterTest()
    {
        source.width = 8;
        source.height = 6;
    }
};

// A PNG's colour type is byte 25: 8 signature bytes, 4 of chunk length, 4 of chunk type, 4 each of
// width and height, then 1 of bit depth. A shorter file gives -1, which equals no colour type, so
// the comparison fails instead of reading past the end.
int pngColourType(const std::string& bytes) { return bytes.size() > 25 ? uint8_t(bytes[25]) : -1; }

} // namespace

TEST_F(ImageWriterTest, PngWritesTheCursorFrameWithOrWithoutAlpha)
{
    auto scene = sceneOf(20, 8, 6);
    // Frame 7 lies outside the selection 2 to 4 set below, so taking the picture from the range
    // would show up as another frame number.
    scene.cursorFrame = 7;
    scene.rangeStart = 2; // a selection does not move the picture taken
    scene.rangeEnd = 4;
    for (const bool transparent : {true, false}) {
        const auto path = folder / (transparent ? "alpha.png" : "opaque.png");
        // The list of requested frames grows across jobs; without this the second round would
        // compare two entries with one.
        source.videoFrames.clear();
        StillImageSaveFile job(scene, wide(path), source, StillImageSaveFile::kPng, transparent, 0);
        ASSERT_TRUE(job.save());
        EXPECT_EQ(source.videoFrames, std::vector<int32_t>{7});
        // Type 6 is RGB with alpha and 2 is plain RGB: the opaque file carries no alpha channel at
        // all, which is why QImage reports 255 for it below.
        EXPECT_EQ(pngColourType(readAll(path)), transparent ? 6 : 2);
        QImage image(QString::fromStdString(path.string()));
        ASSERT_EQ(image.width(), 8);
        const QRgb pixel = image.pixel(3, 2);
        EXPECT_EQ(qBlue(pixel), pixelByte(7, 3, 2, 0));
        EXPECT_EQ(qGreen(pixel), pixelByte(7, 3, 2, 1));
        EXPECT_EQ(qRed(pixel), pixelByte(7, 3, 2, 2));
        EXPECT_EQ(qAlpha(pixel), transparent ? pixelByte(7, 3, 2, 3) : 255);
    }
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"alpha.png", "opaque.png"}));
}

TEST_F(ImageWriterTest, JpegAndAMissingFrame)
{
    const auto path = folder / "still.jpg";
    StillImageSaveFile job(sceneOf(3, 8, 6), wide(path), source, StillImageSaveFile::kJpeg, false, 100);
    ASSERT_TRUE(job.save());
    // FF D8 is the marker every JPEG starts with.
    EXPECT_EQ(readAll(path).substr(0, 2), "\xFF\xD8");
    // From here frame 0 is missing. The writer answers with false rather than an exception, and
    // the folder check shows that not even an empty none.png stays behind.
    source.missingVideo = {0};
    StillImageSaveFile none(sceneOf(3, 8, 6), wide(folder / "none.png"), source, StillImageSaveFile::kPng, true, 0);
    EXPECT_FALSE(none.save());
    EXPECT_EQ(folder.names(), std::vector<std::string>{"still.jpg"});
}

TEST_F(ImageWriterTest, NumberedFilesFromZeroWithThreeDigitsFor250Frames)
{
    auto scene = sceneOf(300, 8, 6);
    // Both ends of the range belong to it: 269 - 20 + 1 = 250 files. Numbering starts at zero
    // whatever the range, so shot000 stands for frame 20 and shot249 for frame 269.
    scene.rangeStart = 20;
    scene.rangeEnd = 269;
    SequentialFileSaveFile job(scene, wide(folder / "shot.png"), source, false, 90);
    ASSERT_TRUE(job.prepare());
    ASSERT_TRUE(job.save());
    const auto names = folder.names();
    ASSERT_EQ(names.size(), 250u);
    EXPECT_EQ(names.front(), "shot000.png");
    EXPECT_EQ(names.back(), "shot249.png");
    EXPECT_EQ(source.videoFrames.front(), 20);
    EXPECT_EQ(source.videoFrames.back(), 269);
    EXPECT_EQ(source.videoDepth, 8u); // frames render ahead while the encoders work
}

TEST_F(ImageWriterTest, NumberedExportStopsAtAMissingFrameAndSaysSo)
{
    // Preparation still succeeds, as the gap is met when frame 5 is asked for during save. The
    // five files before it stay.
    source.missingVideo = {5};
    SequentialFileSaveFile job(sceneOf(10, 8, 6), wide(folder / "cut.jpg"), source, false, 90);
    ASSERT_TRUE(job.prepare());
    EXPECT_FALSE(job.save());
    // Ten frames get two digits although the last number would be 9.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"cut00.jpg", "cut01.jpg", "cut02.jpg", "cut03.jpg", "cut04.jpg"}));
}

TEST_F(ImageWriterTest, NumberedFilesFromSeveralThreadsAppearInOrderWithTheirOwnFrames)
{
    constexpr int32_t kFrames = 40;
    SequentialFileSaveFile job(sceneOf(kFrames, 8, 6), wide(folder / "seq.png"), source, true, 90);
    ASSERT_TRUE(job.prepare());
    // Whenever the writer asks for a frame, the files named so far are the first ones,
    // and the progress counts exactly them.
    std::vector<std::string> gaps;
    // Mismatches are collected and compared once after save, so a failure lists all of them with
    // the frame at which they were seen.
    source.onVideo = [&](int32_t frame) {
        int32_t named = 0;
        // Nine characters are "seq", two digits and ".png"; a file under a longer or shorter name,
        // such as one still being written, is not counted.
        for (const std::string& name : folder.names())
            if (name.size() == 9 && name.rfind("seq", 0) == 0)
                ++named;
        // If three files are named, numbers 0, 1 and 2 must exist; seq00, seq01 and seq03 would
        // report file 2 as missing.
        for (int32_t i = 0; i < named; ++i)
            if (!std::filesystem::exists(System::WideToUtf8(job.fileName(i))))
                gaps.push_back("frame " + std::to_string(frame) + ": file " + std::to_string(i) + " missing");
        // This relies on no file being named between the listing above and this call.
        if (job.getProgressDone() != named)
            gaps.push_back("frame " + std::to_string(frame) + ": progress " + std::to_string(job.getProgressDone())
                + " for " + std::to_string(named) + " files");
    };
    ASSERT_TRUE(job.save());
    EXPECT_EQ(gaps, std::vector<std::string>{});
    EXPECT_EQ(job.getProgressDone(), kFrames);
    ASSERT_EQ(folder.names().size(), size_t(kFrames)); // no temporary file is left
    // Every file is compared with the frame of its own number, so pictures swapped between
    // encoders would be found.
    for (int32_t f = 0; f < kFrames; ++f) {
        QImage image(QString::fromStdU16String(job.fileName(f)));
        ASSERT_EQ(image.width(), 8) << f;
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                const QRgb pixel = image.pixel(x, y);
                ASSERT_EQ(qBlue(pixel), pixelByte(f, x, y, 0)) << f;
                ASSERT_EQ(qRed(pixel), pixelByte(f, x, y, 2)) << f;
                ASSERT_EQ(qAlpha(pixel), pixelByte(f, x, y, 3)) << f;
            }
    }
}

TEST_F(ImageWriterTest, AFailedThirdPictureFailsTheExportWithItsErrorAndNamesNothingAfterIt)
{
    // The third frame comes in a form no picture file takes, or its name is a folder.
    struct WrongFormat : FakeSource {
        // The base call runs for frame 2 as well, so the request itself goes as usual and just the
        // picture handed back is replaced.
        std::shared_ptr<Media::ImageBuffer> video(int32_t frame, int32_t last, int32_t format, bool straight) override
        {
            auto image = FakeSource::video(frame, last, format, straight);
            return frame == 2 ? makeImage(frame, 10, width, height) : image;
        }
    };
    struct Case {
        bool folderInTheWay;
        const char* error;
    };
    // Both failures must leave the same state: frames 0 and 1 named and counted, later ones not
    // named even if they were already encoded.
    for (const Case& c : {Case{false, "IWICFormatConverter can not convert."}, Case{true, "cut02.png (it is a folder, not a file)"}}) {
        SCOPED_TRACE(c.error);
        TempFolder out;
        WrongFormat wrong;
        wrong.width = source.width = 8;
        wrong.height = source.height = 6;
        FakeSource& frames = c.folderInTheWay ? source : wrong;
        // The inner folder keeps cut02.png from being empty, so it cannot simply be removed to
        // make room for the file.
        if (c.folderInTheWay)
            std::filesystem::create_directories(out / "cut02.png" / "inside");
        writeAll(out / "cut07.png", "older"); // replaced only by a whole export
        SequentialFileSaveFile job(sceneOf(10, 8, 6), wide(out / "cut.png"), frames, false, 90);
        ASSERT_TRUE(job.prepare());
        // Unlike a missing frame, which makes save return false, these errors are thrown; the
        // message is needed, hence the catch by hand.
        try {
            job.save();
            ADD_FAILURE() << "the export did not fail";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        std::vector<std::string> expected{"cut00.png", "cut01.png"};
        if (c.folderInTheWay)
            expected.push_back("cut02.png");
        expected.push_back("cut07.png");
        EXPECT_EQ(out.names(), expected);
        EXPECT_EQ(readAll(out / "cut07.png"), "older");
        EXPECT_EQ(job.getProgressDone(), 2);
    }
}

TEST_F(ImageWriterTest, ACancelledNumberedExportEndsWithTheFramesItHadTaken)
{
    // The hook is installed before the job exists, so it reaches the job through this pointer,
    // which must be set before save asks for frames.
    SequentialFileSaveFile* running = nullptr;
    source.onVideo = [&](int32_t frame) {
        // The abort arrives while frame 4 is being delivered. That frame is still written and
        // frame 5 is never requested, which gives five files and five requests.
        if (frame == 4)
            running->requestAbort();
    };
    SequentialFileSaveFile job(sceneOf(30, 8, 6), wide(folder / "stop.jpg"), source, false, 90);
    running = &job;
    ASSERT_TRUE(job.prepare());
    EXPECT_TRUE(job.save()); // what was written is whole
    EXPECT_EQ(folder.names(),
        (std::vector<std::string>{"stop00.jpg", "stop01.jpg", "stop02.jpg", "stop03.jpg", "stop04.jpg"}));
    EXPECT_EQ(job.getProgressDone(), 5);
    EXPECT_EQ(source.videoFrames.size(), 5u);
}

TEST_F(ImageWriterTest, NumberedPreparationRefusesOtherExtensionsAndAsksBeforeReplacing)
{
    ThreadLogCapture log;
    SequentialFileSaveFile bmp(sceneOf(10, 8, 6), wide(folder / "shot.bmp"), source, false, 90);
    EXPECT_FALSE(bmp.prepare());
    EXPECT_TRUE(log.has("対応していないファイル拡張子です"));
    // Number 05 is in the middle of the names 00 to 09 this export would use, so checking the
    // first name alone would miss it.
    writeAll(folder / "shot05.jpg", "older");
    SequentialFileSaveFile jpg(sceneOf(10, 8, 6), wide(folder / "shot.jpg"), source, false, 90);
    // Automation answers the question with OK.
    EXPECT_TRUE(jpg.prepare());
    EXPECT_TRUE(log.has("同名のファイルが存在しています"));
    // Accepting the replacement leaves the numbering as it was: file 5 takes the existing name.
    EXPECT_EQ(jpg.fileName(5), wide(folder / "shot05.jpg"));
}
