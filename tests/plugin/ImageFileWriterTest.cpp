// The still-image and numbered writers: the files they leave and the questions they ask.
#include <gtest/gtest.h>

#include <QImage>

#include "OutputTestSupport.h"
#include "media/ImageService.h"
#include "plugin/ImageFileWriter.h"
#include "system/Service.h"

using namespace OutputTest;
using Plugin::SequentialFileSaveFile;
using Plugin::StillImageSaveFile;

namespace {

class ImageWriterTest : public ::testing::Test {
protected:
    System::ServiceHolder<Media::ImageService> images;
    TempFolder folder;
    FakeSource source;
    ImageWriterTest()
    {
        source.width = 8;
        source.height = 6;
    }
};

int pngColourType(const std::string& bytes) { return bytes.size() > 25 ? uint8_t(bytes[25]) : -1; }

} // namespace

TEST_F(ImageWriterTest, PngWritesTheCursorFrameWithOrWithoutAlpha)
{
    auto scene = sceneOf(20, 8, 6);
    scene.cursorFrame = 7;
    scene.rangeStart = 2; // a selection does not move the picture taken
    scene.rangeEnd = 4;
    for (const bool transparent : {true, false}) {
        const auto path = folder / (transparent ? "alpha.png" : "opaque.png");
        source.videoFrames.clear();
        StillImageSaveFile job(scene, wide(path), source, StillImageSaveFile::kPng, transparent, 0);
        ASSERT_TRUE(job.save());
        EXPECT_EQ(source.videoFrames, std::vector<int32_t>{7});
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
    EXPECT_EQ(readAll(path).substr(0, 2), "\xFF\xD8");
    source.missingVideo = {0};
    StillImageSaveFile none(sceneOf(3, 8, 6), wide(folder / "none.png"), source, StillImageSaveFile::kPng, true, 0);
    EXPECT_FALSE(none.save());
    EXPECT_EQ(folder.names(), std::vector<std::string>{"still.jpg"});
}

TEST_F(ImageWriterTest, NumberedFilesFromZeroWithThreeDigitsFor250Frames)
{
    auto scene = sceneOf(300, 8, 6);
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
}

TEST_F(ImageWriterTest, NumberedExportStopsAtAMissingFrameAndSaysSo)
{
    source.missingVideo = {5};
    SequentialFileSaveFile job(sceneOf(10, 8, 6), wide(folder / "cut.jpg"), source, false, 90);
    ASSERT_TRUE(job.prepare());
    EXPECT_FALSE(job.save());
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"cut00.jpg", "cut01.jpg", "cut02.jpg", "cut03.jpg", "cut04.jpg"}));
}

TEST_F(ImageWriterTest, NumberedPreparationRefusesOtherExtensionsAndAsksBeforeReplacing)
{
    ThreadLogCapture log;
    SequentialFileSaveFile bmp(sceneOf(10, 8, 6), wide(folder / "shot.bmp"), source, false, 90);
    EXPECT_FALSE(bmp.prepare());
    EXPECT_TRUE(log.has("対応していないファイル拡張子です"));
    writeAll(folder / "shot05.jpg", "older");
    SequentialFileSaveFile jpg(sceneOf(10, 8, 6), wide(folder / "shot.jpg"), source, false, 90);
    // Automation answers the question with OK.
    EXPECT_TRUE(jpg.prepare());
    EXPECT_TRUE(log.has("同名のファイルが存在しています"));
    EXPECT_EQ(jpg.fileName(5), wide(folder / "shot05.jpg"));
}
