/*
 * Follows an image from a worker thread to the clipboard and checks who holds it on the way. Each
 * test runs between the opening and closing of the main-thread queue, builds a small patterned
 * image and hands it to the clipboard code. A weak pointer shows when the image is freed, and the
 * bytes read back are compared with the pattern. The other path checks a pixel format that is
 * refused with an error and a post made after the queue has closed.
 */
#include <gtest/gtest.h>

#include <thread>

#include "media/ClipboardImage.h"
#include "media/PixelFormat.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MainThread.h"
#include "system/EventService.h"
#include "system/FilesTestSupport.h"

namespace {

using Media::ClipboardImage;
using Media::ImageBuffer;

class ClipboardImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Event::EventService::acquire();
        Platform::openMainThreadQueue();
    }
    void TearDown() override
    {
        Platform::closeMainThreadQueue();
        Event::EventService::release();
    }

    // 3 x 2, byte i of row y holds 10 y + i; the fourth byte of each pixel is 200 + x.
    static std::shared_ptr<ImageBuffer> image(int32_t format)
    {
        auto out = ImageBuffer::makeShared(format, 3, 2);
        // Row 1 reads 10, 11, 12, 200, 14, 15, 16, 201 and so on, so swapped rows, channels or
        // pixels would change the bytes.
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 12; ++i)
                out->row(y)[i] = static_cast<uint8_t>(i % 4 == 3 ? 200 + i / 4 : 10 * y + i);
        return out;
    }
};

TEST_F(ClipboardImageTest, WorkerImagesReachTheClipboardOnTheMainThread)
{
    for (int32_t format : {Media::PixelFormat::kBGRA8, Media::PixelFormat::kBGRX8}) {
        std::weak_ptr<ImageBuffer> watch;
        bool posted = false;
        // The join ends the worker before the captured locals are read. The image was moved into
        // post(), so no local of the test keeps it alive.
        std::thread([&] {
            auto made = image(format);
            watch = made;
            posted = ClipboardImage::post(std::move(made));
        }).join();
        ASSERT_TRUE(posted);
        EXPECT_FALSE(watch.expired()); // the command owns the image until it runs
        Platform::processPosted();
        EXPECT_TRUE(watch.expired());

        int width = 0, height = 0;
        std::string bgra;
        ASSERT_TRUE(Platform::getClipboardImage(width, height, bgra)) << format;
        ASSERT_EQ(width, 3);
        ASSERT_EQ(height, 2);
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 12; ++i) {
                // The fourth byte of BGRX is not alpha and comes back opaque, while BGRA keeps its
                // own: byte 11 gives 255 or 202.
                const int alpha = format == Media::PixelFormat::kBGRA8 ? 200 + i / 4 : 255;
                EXPECT_EQ(static_cast<uint8_t>(bgra[y * 12 + i]), i % 4 == 3 ? alpha : 10 * y + i)
                    << format << " row " << y << " byte " << i;
            }
    }
}

TEST_F(ClipboardImageTest, ImagesOfOtherFormatsAreShownAsErrors)
{
    FilesTest::LogCatcher log;
    EXPECT_FALSE(ClipboardImage::set(*image(Media::PixelFormat::kRGBA8)));
    bool shown = false;
    for (const auto& line : log.of("ERROR"))
        shown = shown || line.text.find("show exception dialog.") == 0;
    EXPECT_TRUE(shown);

    // Without a main window to take it, the post fails and frees the image.
    Platform::closeMainThreadQueue();
    std::weak_ptr<ImageBuffer> watch;
    {
        auto made = image(Media::PixelFormat::kBGRA8);
        watch = made;
        EXPECT_FALSE(ClipboardImage::post(std::move(made)));
    }
    EXPECT_TRUE(watch.expired());
}

} // namespace
