// Video frames of AVI files made by the ffmpeg command line decode, in order and by random
// access, to the pictures ffmpeg itself produces. The packets come out of the files
// through libavformat here; the program's own AVI reader is not involved.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <array>
#include <cstring>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sys/syscall.h>
#include <unistd.h>

#include "../system/LogCapture.h"
#include "FilePackets.h"
#include "MediaTestSupport.h"
#include "media/VideoDecompressor.h"
#include "media/VideoPacketSource.h"

namespace {

using MediaTest::TempFolder;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrames = 30;

constexpr uint32_t fourcc(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

using MediaTest::FilePackets;

struct Fixture {
    const char* name;
    std::vector<std::string> codec;
    uint32_t fourcc;
    double minimumPsnr; // infinity: bit-exact
};

const Fixture kFixtures[] = {
    {"mjpeg", {"-c:v", "mjpeg", "-q:v", "3"}, fourcc("MJPG"), 50.0},
    // B-frames: the decoder holds pictures back and releases them reordered.
    {"h264", {"-c:v", "libx264", "-bf", "2", "-g", "10", "-pix_fmt", "yuv420p", "-preset", "fast"}, fourcc("H264"), 50.0},
    // No B-frames: pictures come out in stored order, held back only by the frame threads.
    {"h264-ip", {"-c:v", "libx264", "-bf", "0", "-g", "12", "-pix_fmt", "yuv420p", "-preset", "fast"}, fourcc("H264"), 50.0},
    {"raw", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, 0, INFINITY},
    {"yuy2", {"-c:v", "rawvideo", "-pix_fmt", "yuyv422"}, fourcc("YUY2"), INFINITY},
};

// Every AVI file and ffmpeg's decode of it (top-down BGR) are made once.
class VideoDecodeTest : public MediaTest::FfmpegFixtureTest<VideoDecodeTest> {
public:
    static bool makeFixtures(const TempFolder& folder)
    {
        // The source ends by itself, and each output is limited too: an output option
        // applies only to the file it precedes.
        std::vector<std::string> encode = {"-f", "lavfi", "-i",
            "testsrc2=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":rate=30:duration=" +
                std::to_string(kFrames / 30.0)};
        std::vector<std::string> decode;
        for (const Fixture& f : kFixtures) {
            encode.insert(encode.end(), {"-frames:v", std::to_string(kFrames)});
            encode.insert(encode.end(), f.codec.begin(), f.codec.end());
            encode.insert(encode.end(), {"-f", "avi", folder / (std::string(f.name) + ".avi")});
            decode.insert(decode.end(), {"-i", folder / (std::string(f.name) + ".avi")});
        }
        for (size_t i = 0; i < std::size(kFixtures); ++i)
            decode.insert(decode.end(), {"-map", std::to_string(i) + ":v", "-f", "rawvideo", "-pix_fmt", "bgr24",
                                            folder / (std::string(kFixtures[i].name) + ".bgr")});
        return MediaTest::runFfmpeg(encode) && MediaTest::runFfmpeg(decode);
    }

protected:
    static std::string path(const Fixture& f, const char* extension) { return *folder / (std::string(f.name) + extension); }

    // The stream's format record as the file stores it.
    static std::string streamFormat(const Fixture& f)
    {
        std::string file = MediaTest::readFile(path(f, ".avi"));
        return std::string(MediaTest::findChunk(file, "strf"));
    }
};

constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 3;

// PSNR of our bottom-up output against ffmpeg's top-down frame.
double comparePicture(const Media::VideoDecompressor& decoder, const std::string& reference, int frame)
{
    std::vector<uint8_t> topDown(kFrameBytes);
    const uint32_t row = decoder.getRowBytes();
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(&topDown[size_t(y) * kWidth * 3], decoder.getFrame() + size_t(kHeight - 1 - y) * row, kWidth * 3);
    return MediaTest::psnr(topDown.data(), reinterpret_cast<const uint8_t*>(reference.data()) + size_t(frame) * kFrameBytes,
        kFrameBytes);
}

TEST_F(VideoDecodeTest, FramesInOrderAndByRandomAccessMatchFfmpeg)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const std::string reference = MediaTest::readFile(path(f, ".bgr"));
        ASSERT_EQ(reference.size(), kFrameBytes * kFrames);
        // Neighbouring frames differ enough that a picture off by one fails the check.
        ASSERT_LT(MediaTest::psnr(reinterpret_cast<const uint8_t*>(reference.data()),
                      reinterpret_cast<const uint8_t*>(reference.data()) + kFrameBytes, kFrameBytes),
            35.0);

        FilePackets packets(path(f, ".avi"));
        ASSERT_EQ(packets.getFrameCount(), kFrames);
        if (f.fourcc == fourcc("H264")) {
            // Several groups, so random access seeks to key frames other than the first.
            EXPECT_GT(packets.keyFrames(), 1);
            EXPECT_LT(packets.keyFrames(), kFrames);
        }
        const std::string format = streamFormat(f);
        Media::VideoDecompressor decoder(format.data(), uint32_t(format.size()));
        EXPECT_EQ(decoder.getSourceFormat().compression, f.fourcc);
        ASSERT_TRUE(decoder.open());
        ASSERT_TRUE(decoder.begin(0, 24));
        EXPECT_EQ(decoder.getOutputFormat().sizeImage, kFrameBytes);

        auto expectFrame = [&](int frame) {
            ASSERT_TRUE(decoder.decodeFrame(frame, packets)) << frame;
            double value = comparePicture(decoder, reference, frame);
            if (std::isinf(f.minimumPsnr))
                EXPECT_TRUE(std::isinf(value)) << "frame " << frame << ": " << value << " dB";
            else
                EXPECT_GT(value, f.minimumPsnr) << "frame " << frame;
        };
        for (int frame = 0; frame < kFrames; ++frame)
            expectFrame(frame);
        // In order, every packet was read once.
        EXPECT_EQ(packets.reads, kFrames);
        for (int frame : {17, 3, 25, 24, 29, 0, 29, 12})
            expectFrame(frame);
        EXPECT_FALSE(decoder.decodeFrame(kFrames, packets));
        EXPECT_FALSE(decoder.decodeFrame(-1, packets));
    }
}

TEST_F(VideoDecodeTest, OtherOutputFormats)
{
    const Fixture& f = kFixtures[1];
    FilePackets packets(path(f, ".avi"));
    const std::string format = streamFormat(f);
    Media::VideoDecompressor decoder(format.data(), uint32_t(format.size()));
    ASSERT_TRUE(decoder.open());
    // Formats the output cannot be written in are refused, so the reader offers another.
    EXPECT_FALSE(decoder.begin(fourcc("MJPG"), 24));
    EXPECT_FALSE(decoder.begin(0, 15));
    ASSERT_TRUE(decoder.begin(fourcc("YUY2"), 16));
    EXPECT_EQ(decoder.getRowBytes(), uint32_t(kWidth * 2));
    ASSERT_TRUE(decoder.decodeFrame(5, packets));
    ASSERT_TRUE(decoder.begin(0, 32));
    EXPECT_EQ(decoder.getRowBytes(), uint32_t(kWidth * 4));
    ASSERT_TRUE(decoder.decodeFrame(6, packets));
    const std::string reference = MediaTest::readFile(path(f, ".bgr"));
    // The last row of the bottom-up picture is the top row of ffmpeg's.
    const uint8_t* top = decoder.getFrame() + size_t(kHeight - 1) * decoder.getRowBytes();
    const uint8_t* expected = reinterpret_cast<const uint8_t*>(reference.data()) + 6 * kFrameBytes;
    int worst = 0;
    for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(top[x * 4 + c]) - int(expected[x * 3 + c])));
    EXPECT_LE(worst, 3);
    EXPECT_EQ(top[3], 255); // opaque
}

TEST_F(VideoDecodeTest, OnePacketAtATimeGivesPicturesOnceTheDecoderReleasesThem)
{
    for (const Fixture* f : {&kFixtures[0], &kFixtures[1]}) {
        SCOPED_TRACE(f->name);
        FilePackets packets(path(*f, ".avi"));
        const std::string format = streamFormat(*f);
        const std::string reference = MediaTest::readFile(path(*f, ".bgr"));
        Media::VideoDecompressor decoder(format.data(), uint32_t(format.size()));
        ASSERT_TRUE(decoder.open());
        ASSERT_TRUE(decoder.begin(0, 24));
        // The n-th picture out is frame n; a decoder with B-frames releases later.
        int out = 0;
        System::DataBuffer bytes;
        for (int i = 0; i < kFrames; ++i) {
            bool key = false;
            ASSERT_TRUE(packets.readPacket(i, bytes, key));
            if (decoder.decode(bytes.data(), bytes.size(), !key)) {
                EXPECT_GT(comparePicture(decoder, reference, out), 50.0) << out;
                ++out;
            }
        }
        if (f->fourcc == fourcc("MJPG"))
            EXPECT_EQ(out, kFrames);
        else
            EXPECT_LT(out, kFrames);
        EXPECT_GT(out, kFrames / 2);
    }
}

// The threads of this process named as the decoder names its frame threads.
std::vector<pid_t> decoderThreadIds()
{
    std::vector<pid_t> threads;
    DIR* tasks = opendir("/proc/self/task");
    while (const dirent* entry = tasks ? readdir(tasks) : nullptr) {
        std::ifstream file(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(file, name) && name == "video decoder")
            threads.push_back(pid_t(std::atoi(entry->d_name)));
    }
    if (tasks)
        closedir(tasks);
    return threads;
}

int decoderThreads() { return int(decoderThreadIds().size()); }

// The bottom-up pictures of the frames, read in the order given.
std::vector<std::string> readFrames(Media::VideoDecompressor& decoder, Media::VideoPacketSource& packets,
    const std::vector<int>& frames)
{
    std::vector<std::string> pictures;
    for (int frame : frames) {
        EXPECT_TRUE(decoder.decodeFrame(frame, packets)) << frame;
        pictures.emplace_back(reinterpret_cast<const char*>(decoder.getFrame()), decoder.getFrameBytes());
    }
    return pictures;
}

TEST_F(VideoDecodeTest, FrameThreadsGiveThePicturesOfOneThread)
{
    std::vector<int> inOrder;
    for (int frame = 0; frame < kFrames; ++frame)
        inOrder.push_back(frame);
    // Backwards into earlier groups, forwards past key frames, twice the same, the last.
    const std::vector<int> seeking = {17, 3, 25, 24, 29, 0, 0, 12, 13, 21, 9, 29, 28};
    for (const Fixture* f : {&kFixtures[1], &kFixtures[2]}) {
        SCOPED_TRACE(f->name);
        const std::string format = streamFormat(*f);
        std::vector<std::string> pictures[2];
        for (int threads : {1, 0}) {
            FilePackets packets(path(*f, ".avi"));
            Media::VideoDecompressor decoder(format.data(), uint32_t(format.size()));
            decoder.setDecodeThreads(threads);
            ASSERT_TRUE(decoder.open());
            ASSERT_TRUE(decoder.begin(0, 24));
            if (threads == 0 && std::thread::hardware_concurrency() > 1)
                EXPECT_GT(decoderThreads(), 1);
            else
                EXPECT_EQ(decoderThreads(), 0);
            pictures[threads == 0] = readFrames(decoder, packets, inOrder);
            // In order each packet is read once: the decoder is kept packets ahead, not
            // sought back to repeat any.
            EXPECT_EQ(packets.reads, kFrames) << threads;
            const auto sought = readFrames(decoder, packets, seeking);
            pictures[threads == 0].insert(pictures[threads == 0].end(), sought.begin(), sought.end());
        }
        EXPECT_EQ(decoderThreads(), 0); // ended with their decoder
        std::vector<int> order = inOrder;
        order.insert(order.end(), seeking.begin(), seeking.end());
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_TRUE(pictures[0][i] == pictures[1][i]) << "frame " << order[i];
    }
}

// A fault on one of the decoder's own threads ends the reading call that waits for it with
// the guard's exception, as a fault on the reading thread does, and the process goes on.
// In a child process, since the FourCC is refused for the rest of the process after it.
TEST_F(VideoDecodeTest, AFaultOnAFrameThreadIsTheReadingCallsFault)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: the decoder has no threads";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Fixture& f = kFixtures[2];
    const std::string format = streamFormat(f);
    const std::string file = path(f, ".avi");
    EXPECT_EXIT(
        {
            FilePackets packets(file);
            Media::VideoDecompressor decoder(format.data(), uint32_t(format.size()));
            bool ok = decoder.open() && decoder.begin(0, 24) && decoder.decodeFrame(0, packets);
            const std::vector<pid_t> threads = decoderThreadIds();
            ok = ok && threads.size() > 1;
            // As if its code had faulted.
            syscall(SYS_tgkill, getpid(), threads[0], SIGSEGV);
            std::string error;
            for (int frame = 1; frame < kFrames && error.empty(); ++frame) {
                try {
                    ok = decoder.decodeFrame(frame, packets) && ok;
                } catch (const std::runtime_error& e) {
                    error = e.what();
                }
            }
            ok = ok && error.rfind("avcodec_", 0) == 0 && error.find("() structured exception\n\n[Note]\nCode: 0x0000000B") != std::string::npos
                && error.find("[Place]\nMedia::VideoDecompressor::decode()") != std::string::npos;
            // The decoder is not called again, nor is another for the same FourCC.
            ok = ok && !decoder.decodeFrame(0, packets) && !decoder.open();
            Media::VideoDecompressor other(format.data(), uint32_t(format.size()));
            ok = ok && !other.open();
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "structured exception");
}

// The packets of a file with frames stored empty inserted after some of its frames: an
// empty frame repeats the picture before it.
class EmptyFrames final : public Media::VideoPacketSource {
public:
    EmptyFrames(Media::VideoPacketSource& file, std::set<int> emptyAfter) : file(file)
    {
        for (int i = 0; i < file.getFrameCount(); ++i) {
            frames.push_back({i, false});
            if (emptyAfter.count(i))
                frames.push_back({i, true});
        }
    }
    int32_t getFrameCount() const override { return int32_t(frames.size()); }
    int32_t getKeyFrame(int32_t frame) const override
    {
        const int32_t key = file.getKeyFrame(frames[size_t(frame)].source);
        for (int32_t i = 0; i < getFrameCount(); ++i)
            if (frames[size_t(i)].source == key)
                return i;
        return 0;
    }
    bool readPacket(int32_t frame, System::DataBuffer& bytes, bool& keyFrame) override
    {
        if (!frames[size_t(frame)].empty)
            return file.readPacket(frames[size_t(frame)].source, bytes, keyFrame);
        bytes.allocMemory(0);
        keyFrame = false;
        return true;
    }
    // The file's frame whose picture frame shows.
    int sourceOf(int frame) const { return frames[size_t(frame)].source; }

private:
    struct Frame {
        int source;
        bool empty;
    };
    Media::VideoPacketSource& file;
    std::vector<Frame> frames;
};

TEST_F(VideoDecodeTest, FramesStoredEmptyRepeatThePictureBeforeThemWithFrameThreads)
{
    const Fixture& f = kFixtures[2];
    const std::string reference = MediaTest::readFile(path(f, ".bgr"));
    const std::string format = streamFormat(f);
    FilePackets file(path(f, ".avi"));
    // Empty frames early (the decoder holds pictures back), in a row, and at the end.
    EmptyFrames packets(file, {2, 5, 14, 29});
    std::vector<int> order;
    for (int frame = 0; frame < packets.getFrameCount(); ++frame)
        order.push_back(frame);
    order.insert(order.end(), {6, 3, 20, 33, 7, 16});
    for (int threads : {1, 0}) {
        SCOPED_TRACE(threads);
        Media::VideoDecompressor decoder(format.data(), uint32_t(format.size()));
        decoder.setDecodeThreads(threads);
        ASSERT_TRUE(decoder.open());
        ASSERT_TRUE(decoder.begin(0, 24));
        for (int frame : order) {
            ASSERT_TRUE(decoder.decodeFrame(frame, packets)) << frame;
            EXPECT_GT(comparePicture(decoder, reference, packets.sourceOf(frame)), f.minimumPsnr) << "frame " << frame;
        }
    }
}

// A 24-bit BITMAPINFOHEADER as a stream stores it.
std::array<uint8_t, 40> bitmapHeader(int32_t width, int32_t height, uint32_t compression)
{
    std::array<uint8_t, 40> header = {};
    const int32_t values[] = {40, width, height};
    std::memcpy(header.data(), values, sizeof(values));
    header[12] = 1;
    header[14] = 24;
    std::memcpy(header.data() + 16, &compression, 4);
    return header;
}

TEST(VideoDecompressorTest, OutputRowsAreRoundedToFourBytes)
{
    // An uncompressed 641-pixel stream: 24-bit rows of 1923 bytes are stored as 1924.
    auto header = bitmapHeader(641, 10, 0);
    Media::VideoDecompressor decoder(header.data(), header.size());
    ASSERT_TRUE(decoder.open());
    ASSERT_TRUE(decoder.begin(0, 0)); // 0 keeps the source's bit count
    EXPECT_EQ(decoder.getOutputFormat().bitCount, 24);
    EXPECT_EQ(decoder.getRowBytes(), 1924u);
    EXPECT_EQ(decoder.getOutputFormat().sizeImage, 19240u);

    // An unknown FourCC and a missing format open nothing.
    header = bitmapHeader(641, 10, fourcc("ZZZ9"));
    Media::VideoDecompressor other(header.data(), header.size());
    EXPECT_FALSE(other.open());
    EXPECT_FALSE(other.begin(0, 24));
    Media::VideoDecompressor none(nullptr, 0);
    EXPECT_FALSE(none.open());
}

// The decoder follows the pictures, not the header: a 16 x 480 MJPG header with 640 x 480
// pictures once overran the frame buffer by 1872 bytes. Such a picture is refused.
TEST(VideoDecompressorTest, PicturesOfAnotherSizeThanTheHeaderAreRefused)
{
    const auto header = bitmapHeader(16, 480, fourcc("MJPG"));

    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer device(&jpeg);
    device.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&device, "JPEG"));

    Media::VideoDecompressor decoder(header.data(), header.size());
    ASSERT_TRUE(decoder.open());
    ASSERT_TRUE(decoder.begin(0, 24));
    EXPECT_EQ(decoder.getFrameBytes(), 48u * 480);
    LogCapture log;
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(decoder.decode(jpeg.data(), uint32_t(jpeg.size()), false));
    ASSERT_EQ(log.lines.size(), 1u); // once per stream
    EXPECT_EQ(log.lines[0].text, "video picture size differs from the stream header: 640 x 480, header 16 x 480");
}

} // namespace
