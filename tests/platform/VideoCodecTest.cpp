// The codec layer writes a decoded picture only into memory made for its size, with the
// slack the converter needs after the last row.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/codec/VideoCodec.h"

namespace {

constexpr uint32_t kMjpg = uint32_t('M') | uint32_t('J') << 8 | uint32_t('P') << 16 | uint32_t('G') << 24;

std::vector<uint8_t> jpegFrame(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return {bytes.begin(), bytes.end()};
}

// Decodes one MJPG frame of the given size in a stream whose header claims another.
struct OneFrame {
    Platform::VideoCodec codec;
    OneFrame(int headerWidth, int headerHeight, int frameWidth, int frameHeight)
    {
        Platform::VideoStreamFormat format;
        format.compression = kMjpg;
        format.width = headerWidth;
        format.height = headerHeight;
        format.bitCount = 24;
        EXPECT_TRUE(codec.open(format));
        EXPECT_TRUE(codec.setOutput(0, 24));
        const auto frame = jpegFrame(frameWidth, frameHeight);
        EXPECT_EQ(codec.send(frame.data(), frame.size(), true), 0);
        EXPECT_TRUE(codec.takePicture());
    }
};

constexpr uint32_t fourcc(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

constexpr uint8_t kGuard = 0xA5;

// A buffer of bytes followed by a guard region as long as a full-size picture.
struct GuardedBuffer {
    std::vector<uint8_t> bytes;
    size_t used;
    explicit GuardedBuffer(size_t used) : bytes(used + 640 * 480 * 4, kGuard), used(used) {}
    bool guardIntact() const
    {
        return std::all_of(bytes.begin() + ptrdiff_t(used), bytes.end(), [](uint8_t b) { return b == kGuard; });
    }
};

TEST(VideoCodecTest, PicturesLargerThanTheHeaderAreRefusedNotWrittenPastTheBuffer)
{
    // A 16 x 480 header with a 640 x 480 picture: the buffer holds 480 rows of 48 bytes.
    OneFrame stream(16, 480, 640, 480);
    // Pictures complete in themselves are decoded on the calling thread.
    EXPECT_EQ(stream.codec.decoderThreads(), 0u);
    int width = 0, height = 0;
    ASSERT_TRUE(stream.codec.pictureSize(width, height));
    EXPECT_EQ(width, 640);
    GuardedBuffer small(48 * 480);
    EXPECT_FALSE(stream.codec.writePicture(small.bytes.data(), 16, 480, 48, small.used));
    EXPECT_TRUE(small.guardIntact());

    // The same picture at its own size is written, and nothing beyond.
    GuardedBuffer whole(640 * 3 * 480 + Platform::VideoCodec::kWriteSlack);
    EXPECT_TRUE(stream.codec.writePicture(whole.bytes.data(), 640, 480, 640 * 3, whole.used));
    EXPECT_TRUE(whole.guardIntact());
    EXPECT_NEAR(whole.bytes[0], 200, 8); // blue of the bottom-up first row
}

TEST(VideoCodecTest, BuffersTooSmallForTheirOwnPictureAreRefused)
{
    OneFrame stream(64, 32, 64, 32);
    struct Case {
        size_t rowBytes, bytes;
    } cases[] = {
        {64 * 3 - 1, 64 * 3 * 32},  // a row shorter than the picture's
        {64 * 3, 64 * 3 * 32 - 1},  // one byte short of all rows
        {64 * 3, 64 * 3 * 32},      // all rows but no slack after them
        {size_t(1) << 40, size_t(1) << 41},  // rows no scaler stride can hold
    };
    for (const Case& c : cases) {
        GuardedBuffer buffer(std::min<size_t>(c.bytes, 64 * 3 * 32));
        EXPECT_FALSE(stream.codec.writePicture(buffer.bytes.data(), 64, 32, c.rowBytes, c.bytes)) << c.rowBytes;
        EXPECT_TRUE(buffer.guardIntact());
    }
    GuardedBuffer exact(64 * 3 * 32 + Platform::VideoCodec::kWriteSlack);
    EXPECT_TRUE(stream.codec.writePicture(exact.bytes.data(), 64, 32, 64 * 3, exact.used));
    EXPECT_TRUE(exact.guardIntact());
}

// The converter works in whole vectors and wrote past the last row of a picture whose
// width is not a multiple of the vector (found by the video decoder fuzz target): a
// picture must never reach past the bytes it is given, and gets them with the slack.
TEST(VideoCodecTest, PicturesStayInsideTheirMemory)
{
    struct Case {
        uint32_t code;
        int width;
        uint32_t outCode;
        uint16_t bits;
        size_t inputBytes; // one 2-row picture
    };
    const Case cases[] = {
        {fourcc("I420"), 18, 0, 24, 18 * 2 + 2 * 9},         // 4:2:0 to bottom-up BGR
        {fourcc("I420"), 30, 0, 32, 30 * 2 + 2 * 15},        // 4:2:0 to bottom-up BGRA
        {fourcc("Y42B"), 10, fourcc("YUY2"), 16, 10 * 2 * 2}, // 4:2:2 planes to packed YUY2
    };
    constexpr uint8_t kCanary = 0xAB;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Platform::VideoCodec codec;
        Platform::VideoStreamFormat format;
        format.compression = c.code;
        format.width = c.width;
        format.height = 2;
        format.bitCount = 12;
        ASSERT_TRUE(codec.open(format));
        ASSERT_TRUE(codec.setOutput(c.outCode, c.bits));
        const std::vector<uint8_t> picture(c.inputBytes, 0x80);
        ASSERT_EQ(codec.send(picture.data(), picture.size(), true), 0);
        ASSERT_TRUE(codec.takePicture());

        const size_t rowBytes = (size_t(c.width) * c.bits + 31) / 32 * 4;
        const size_t exact = rowBytes * 2;
        std::vector<uint8_t> memory(exact + Platform::VideoCodec::kWriteSlack + 64, kCanary);
        // Without the slack the picture is refused and nothing after it is touched.
        EXPECT_FALSE(codec.writePicture(memory.data(), c.width, 2, rowBytes, exact));
        for (size_t i = exact; i < memory.size(); ++i)
            ASSERT_EQ(memory[i], kCanary) << "byte " << i - exact << " past the picture";
        // With it the picture is written and the writes end inside the slack.
        ASSERT_TRUE(codec.writePicture(memory.data(), c.width, 2, rowBytes, exact + Platform::VideoCodec::kWriteSlack));
        EXPECT_NE(memory[0], kCanary);
        for (size_t i = exact + Platform::VideoCodec::kWriteSlack; i < memory.size(); ++i)
            ASSERT_EQ(memory[i], kCanary) << "byte " << i - exact << " past the picture";
    }
}

} // namespace

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace {

// A picture with detail in every row and column, so each band of rows the converter's
// threads share is different.
std::vector<uint8_t> detailedJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 3) & 255, (x * y) & 255, (x ^ y) * 5 & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return {bytes.begin(), bytes.end()};
}

// The same frame decoded and converted on one thread by the libraries' plain calls, top-down.
std::vector<uint8_t> plainConversion(const std::vector<uint8_t>& jpeg, AVPixelFormat to, int rowBytes, int height)
{
    const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    context->thread_count = 1;
    EXPECT_EQ(avcodec_open2(context, decoder, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    packet->data = const_cast<uint8_t*>(jpeg.data());
    packet->size = int(jpeg.size());
    AVFrame* frame = av_frame_alloc();
    EXPECT_EQ(avcodec_send_packet(context, packet), 0);
    EXPECT_EQ(avcodec_receive_frame(context, frame), 0);
    std::vector<uint8_t> out(size_t(rowBytes) * height);
    SwsContext* scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
        frame->height, to, SWS_BICUBIC, nullptr, nullptr, nullptr);
    uint8_t* planes[4] = {out.data()};
    int strides[4] = {rowBytes};
    EXPECT_EQ(sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides), height);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    packet->data = nullptr;
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return out;
}

} // namespace

TEST(VideoCodecTest, PicturesConvertedOnSeveralThreadsMatchTheConversionOnOne)
{
    constexpr int kWidth = 320, kHeight = 250;
    const auto jpeg = detailedJpeg(kWidth, kHeight);
    struct Output {
        uint32_t compression;
        uint16_t bitCount;
        AVPixelFormat format;
        bool bottomUp;
    } outputs[] = {{0, 24, AV_PIX_FMT_BGR24, true}, {0, 32, AV_PIX_FMT_BGRA, true},
        {fourcc("YUY2"), 16, AV_PIX_FMT_YUYV422, false}, {fourcc("UYVY"), 16, AV_PIX_FMT_UYVY422, false}};
    Platform::VideoStreamFormat format;
    format.compression = kMjpg;
    format.width = kWidth;
    format.height = kHeight;
    format.bitCount = 24;
    Platform::VideoCodec codec;
    ASSERT_TRUE(codec.open(format));
    ASSERT_EQ(codec.send(jpeg.data(), jpeg.size(), true), 0);
    ASSERT_TRUE(codec.takePicture());
    // One after the other on the same picture, as a reader changing its output does.
    for (const Output& output : outputs) {
        SCOPED_TRACE(output.bitCount);
        ASSERT_TRUE(codec.setOutput(output.compression, output.bitCount));
        const int rowBytes = kWidth * output.bitCount / 8;
        std::vector<uint8_t> ours(size_t(rowBytes) * kHeight + Platform::VideoCodec::kWriteSlack);
        ASSERT_TRUE(codec.writePicture(ours.data(), kWidth, kHeight, size_t(rowBytes), ours.size()));
        const std::vector<uint8_t> plain = plainConversion(jpeg, output.format, rowBytes, kHeight);
        int rowsDiffering = 0;
        for (int y = 0; y < kHeight; ++y) {
            const int ourRow = output.bottomUp ? kHeight - 1 - y : y;
            rowsDiffering += std::memcmp(&ours[size_t(ourRow) * rowBytes], &plain[size_t(y) * rowBytes], rowBytes) != 0;
        }
        EXPECT_EQ(rowsDiffering, 0);
    }
}
