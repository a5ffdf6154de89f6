// AVI files made by the ffmpeg command line open through the input service with ffprobe's
// frame count, size and rate, and decode to ffmpeg's own pictures and samples: raw frames
// and PCM bit for bit, compressed video above 50 dB. The same files rewritten into the
// other forms the reader knows (bottom-up rows, absolute idx1 offsets, no index, OpenDML
// indexes, empty chunks) read the same pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

#include "PluginTestSupport.h"
#include "../system/FilesTestSupport.h"
#include "plugin/AviFileReader.h"
#include "plugin/InputService.h"
#include "system/Config.h"

namespace {

using MediaTest::TempFolder;
using PluginTest::get32;
using PluginTest::put32;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFrames = 12;
constexpr int kSampleRate = 48000;

struct Fixture {
    const char* name;
    std::vector<std::string> codec;
    int32_t format;        // what the reader delivers
    const char* reference; // ffmpeg's decode in that layout
    double minimumPsnr;    // infinity: bit-exact
};

const Fixture kFixtures[] = {
    {"raw", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, 88, "bgr24", INFINITY},
    {"yuy2", {"-c:v", "rawvideo", "-pix_fmt", "yuyv422"}, 107, "yuyv422", INFINITY},
    {"mjpeg", {"-c:v", "mjpeg", "-q:v", "2"}, 107, "yuyv422", 50.0},
    {"h264", {"-c:v", "libx264", "-bf", "2", "-g", "5", "-pix_fmt", "yuv420p", "-preset", "fast"}, 107, "yuyv422", 50.0},
};

std::string aviPath(const TempFolder& folder, const std::string& name) { return folder / (name + ".avi"); }

class AviFileReaderTest : public PluginTest::ReaderFixtureTest<AviFileReaderTest, Plugin::InputService::kVideo> {
public:
    static bool makeFixtures(const TempFolder& folder)
    {
        for (const Fixture& f : kFixtures) {
            std::vector<std::string> encode = {"-f", "lavfi", "-i",
                "testsrc2=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":rate=30", "-f", "lavfi",
                "-i", "sine=frequency=440:sample_rate=48000", "-frames:v", std::to_string(kFrames), "-t", "0.4", "-ac",
                "2", "-vf", "noise=alls=30:allf=t"}; // every frame differs from the one before
            encode.insert(encode.end(), f.codec.begin(), f.codec.end());
            encode.insert(encode.end(), {"-c:a", "pcm_s16le", "-f", "avi", aviPath(folder, f.name)});
            if (!MediaTest::runFfmpeg(encode))
                return false;
            // Every stored picture once, in display order (no frames repeated for timing).
            if (!MediaTest::runFfmpeg({"-i", aviPath(folder, f.name), "-map", "0:v", "-fps_mode", "passthrough", "-f",
                    "rawvideo", "-pix_fmt",
                    f.reference, folder / (std::string(f.name) + ".pixels"), "-map", "0:a", "-f", "s16le",
                    folder / (std::string(f.name) + ".pcm")}))
                return false;
        }
        // Three sound tracks beside the pictures, each a constant level: 1/8, 1/4 and 3/8.
        std::vector<std::string> tracks = {"-f", "lavfi", "-i", "testsrc2=size=32x16:rate=30"};
        for (const char* level : {"0.125", "0.25", "0.375"})
            tracks.insert(tracks.end(), {"-f", "lavfi", "-i", std::string("aevalsrc=") + level + ":s=48000"});
        tracks.insert(tracks.end(), {"-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:a", "-t", "0.5", "-c:v",
                                        "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le", folder / "tracks.avi"});
        if (!MediaTest::runFfmpeg(tracks))
            return false;
        // Compressed audio alone: IMA ADPCM in blocks of 2041 samples.
        const std::string adpcm = folder / "adpcm.avi";
        return MediaTest::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=8000", "-t", "3.5", "-c:a",
                   "adpcm_ima_wav", adpcm}) &&
               MediaTest::runFfmpeg({"-i", adpcm, "-f", "s16le", folder / "adpcm.pcm"});
    }

protected:

    static std::string fixture(const std::string& name, const char* extension)
    {
        return MediaTest::readFile(*folder / (name + extension));
    }
    // A rewritten copy of a fixture, opened as a new file.
    std::string writeVariant(const std::string& name, const std::string& bytes)
    {
        const std::string path = *folder / name;
        MediaTest::writeFile(path, bytes);
        return path;
    }
    std::shared_ptr<Plugin::InputFile> open(const std::string& path, int32_t kind = Plugin::InputService::kVideo)
    {
        return service->openInputFile(System::Utf8ToWide(path), kind);
    }

    // Our picture against frame `frame` of a reference of top-down rows: PSNR over the
    // bytes the reference holds (B, G, R of a 4-byte pixel, or the YUY2 row bytes).
    static double comparePicture(const Media::ImageBuffer& image, const std::string& reference, int frame)
    {
        const bool yuy2 = image.format() == 107;
        const size_t rowBytes = size_t(kWidth) * (yuy2 ? 2 : 3);
        std::vector<uint8_t> ours;
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* row = image.row(y);
            for (int x = 0; x < kWidth; ++x) {
                if (yuy2) {
                    ours.insert(ours.end(), row + x * 2, row + x * 2 + 2);
                } else {
                    ours.insert(ours.end(), row + x * 4, row + x * 4 + 3);
                    EXPECT_EQ(row[x * 4 + 3], 0);
                }
            }
        }
        const size_t frameBytes = rowBytes * kHeight;
        if (reference.size() < frameBytes * size_t(frame + 1))
            return -1.0;
        return MediaTest::psnr(ours.data(), reinterpret_cast<const uint8_t*>(reference.data()) + frameBytes * frame,
            frameBytes);
    }

    // Every frame of the file, in order and by jumps, against the reference.
    void expectFrames(Plugin::InputFile& file, const std::string& reference, double minimumPsnr)
    {
        auto check = [&](int frame) {
            const auto image = file.readVideo(frame);
            ASSERT_NE(image, nullptr) << frame;
            ASSERT_EQ(image->width(), kWidth);
            ASSERT_EQ(image->height(), kHeight);
            const double value = comparePicture(*image, reference, frame);
            if (std::isinf(minimumPsnr))
                EXPECT_TRUE(std::isinf(value)) << "frame " << frame << ": " << value << " dB";
            else
                EXPECT_GT(value, minimumPsnr) << "frame " << frame;
        };
        for (int frame = 0; frame < kFrames; ++frame)
            check(frame);
        for (int frame : {7, 2, 11, 10, 0, 6})
            check(frame);
    }

};

TEST_F(AviFileReaderTest, FfmpegFilesOpenAsFfprobeSaysAndDecodeToFfmpegsPictures)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const std::string path = aviPath(*folder, f.name);
        const auto file = open(path);
        ASSERT_NE(file, nullptr);
        const auto& info = file->getInfo();
        EXPECT_EQ(PluginTest::probeVideo(path),
            std::to_string(info.width) + "," + std::to_string(info.height) + "," + std::to_string(info.rate / info.scale) +
                "/1," + std::to_string(info.frameCount));
        EXPECT_EQ(info.frameCount, kFrames);
        EXPECT_EQ(info.format, f.format);
        EXPECT_EQ(info.flags, Plugin::InputFile::kFlagVideo | Plugin::InputFile::kFlagAudio);
        const std::string reference = fixture(f.name, ".pixels");
        // Neighbouring frames differ enough that a picture off by one fails.
        ASSERT_LT(MediaTest::psnr(reinterpret_cast<const uint8_t*>(reference.data()),
                      reinterpret_cast<const uint8_t*>(reference.data()) + reference.size() / kFrames,
                      reference.size() / kFrames),
            35.0);
        expectFrames(*file, reference, f.minimumPsnr);
        // Past either end: the nearest frame.
        EXPECT_TRUE(std::isinf(comparePicture(*file->readVideo(kFrames + 5), reference, kFrames - 1)) ||
                    !std::isinf(f.minimumPsnr));
    }
}

TEST_F(AviFileReaderTest, PcmAudioReadsBitExactInSecondBlocks)
{
    const auto file = open(aviPath(*folder, "raw"), Plugin::InputService::kAudio);
    ASSERT_NE(file, nullptr);
    const auto& info = file->getInfo();
    const std::string pcm = fixture("raw", ".pcm");
    EXPECT_EQ(info.sampleRate, kSampleRate);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.bitsPerSample, 16);
    EXPECT_EQ(info.formatTag, 1);
    EXPECT_EQ(info.sampleCount, int64_t(pcm.size() / 4));
    const auto block = file->readAudio(0);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->getSamples(), kSampleRate);
    const auto* samples = reinterpret_cast<const int16_t*>(pcm.data());
    for (int i = 0; i < kSampleRate; ++i) {
        const bool inside = size_t(i) < pcm.size() / 4;
        ASSERT_EQ(block->getChannel(0)[i], inside ? samples[i * 2] / 32768.0f : 0.0f) << i;
        ASSERT_EQ(block->getChannel(1)[i], inside ? samples[i * 2 + 1] / 32768.0f : 0.0f) << i;
    }
    // A second after the end is silent.
    const auto after = file->readAudio(3);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->getSamples(), kSampleRate);
    EXPECT_EQ(after->getChannel(0)[100], 0.0f);
}

TEST_F(AviFileReaderTest, CompressedAudioContinuesOrSeeksToTheBlockOfTheSecond)
{
    const std::string path = aviPath(*folder, "adpcm");
    const std::string avi = MediaTest::readFile(path);
    const size_t strh = PluginTest::findId(avi, "strh") + 8;
    const uint64_t scale = get32(avi, strh + 20), rate = get32(avi, strh + 24);
    const uint64_t blockAlign = get32(avi, PluginTest::findId(avi, "strf") + 8 + 12) & 0xFFFF;
    ASSERT_NE(rate, scale * 8000) << "the stream counts blocks, not samples";
    const std::string pcm = fixture("adpcm", ".pcm");
    const auto* reference = reinterpret_cast<const int16_t*>(pcm.data());
    const size_t samples = pcm.size() / 2;

    const auto file = open(path, Plugin::InputService::kAudio);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getInfo().flags, Plugin::InputFile::kFlagAudio);
    EXPECT_EQ(file->getInfo().sampleCount, int64_t(samples));
    EXPECT_EQ(file->getInfo().bitsPerSample, 16);
    auto expectFrom = [&](const Media::AudioBuffer& block, size_t first) {
        for (int i = 0; i < 8000; ++i) {
            const float expected = first + size_t(i) < samples ? reference[first + size_t(i)] / 32768.0f : 0.0f;
            ASSERT_EQ(block.getChannel(0)[i], expected) << "sample " << i << " from " << first;
            ASSERT_EQ(block.getChannel(1)[i], expected);
        }
    };
    // In order, the decoding goes on where the block before ended.
    expectFrom(*file->readAudio(0), 0);
    expectFrom(*file->readAudio(1), 8000);
    expectFrom(*file->readAudio(2), 16000);
    // A jump starts at the stored block holding byte block x rate x align / scale.
    for (uint64_t block : {1u, 3u}) {
        const uint64_t offset = block * rate * blockAlign / scale / blockAlign * blockAlign;
        expectFrom(*file->readAudio(int32_t(block)), size_t(offset / blockAlign * scale));
    }
    // A block far past the end is silence, not a wrapped-around offset.
    const auto far = file->readAudio(INT32_MAX);
    ASSERT_NE(far, nullptr);
    expectFrom(*far, samples);
}

TEST_F(AviFileReaderTest, ThreadsReadingOneFileAndOthersGetTheirOwnPictures)
{
    // The caches' loaders read frames of the same and of other files at once; each read
    // holds the read buffer from choosing where to decode to the picture it hands out.
    std::vector<std::shared_ptr<Plugin::InputFile>> files;
    std::vector<std::string> references;
    for (const Fixture& f : kFixtures) {
        files.push_back(open(aviPath(*folder, f.name)));
        ASSERT_NE(files.back(), nullptr);
        references.push_back(fixture(f.name, ".pixels"));
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 pick{uint32_t(t)};
            for (int i = 0; i < 60; ++i) {
                const size_t which = pick() % files.size();
                const int frame = int(pick() % kFrames);
                const auto image = files[which]->readVideo(frame);
                if (!image || comparePicture(*image, references[which], frame) < 50.0)
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The ffmpeg file rewritten: its idx1 entries and the chunks they point at.
struct RawAvi {
    std::string bytes;
    size_t idx1 = 0;      // first entry
    size_t entries = 0;
    size_t moviData = 0;  // just after "movi"
    size_t strf = 0;      // video strf data

    explicit RawAvi(std::string file) : bytes(std::move(file))
    {
        const size_t idx = PluginTest::findId(bytes, "idx1");
        idx1 = idx + 8;
        entries = get32(bytes, idx + 4) / 16;
        moviData = PluginTest::findId(bytes, "movi") + 4;
        strf = PluginTest::findId(bytes, "strf") + 8;
    }
    // Data offsets of the video chunks, from the relative idx1.
    std::vector<size_t> videoChunks() const
    {
        std::vector<size_t> out;
        for (size_t i = 0; i < entries; ++i)
            if (bytes.compare(idx1 + i * 16, 2, "00") == 0)
                out.push_back(moviData - 4 + get32(bytes, idx1 + i * 16 + 8) + 8);
        return out;
    }
};

TEST_F(AviFileReaderTest, RewrittenFormsReadTheSamePictures)
{
    const std::string reference = fixture("raw", ".pixels");
    const RawAvi original(fixture("raw", ".avi"));
    ASSERT_EQ(original.videoChunks().size(), size_t(kFrames));
    const size_t frameBytes = size_t(kWidth) * 3 * kHeight;

    // Rows stored bottom-up with a positive height.
    RawAvi bottomUp = original;
    ASSERT_LT(int32_t(get32(bottomUp.bytes, bottomUp.strf + 8)), 0) << "ffmpeg stores raw RGB top-down";
    put32(bottomUp.bytes, bottomUp.strf + 8, kHeight);
    for (size_t chunk : bottomUp.videoChunks()) {
        std::string frame = bottomUp.bytes.substr(chunk, frameBytes);
        for (int y = 0; y < kHeight; ++y)
            bottomUp.bytes.replace(chunk + size_t(y) * kWidth * 3, kWidth * 3, frame, size_t(kHeight - 1 - y) * kWidth * 3,
                kWidth * 3);
    }
    // idx1 offsets from the start of the file instead of "movi".
    RawAvi absolute = original;
    for (size_t i = 0; i < absolute.entries; ++i)
        put32(absolute.bytes, absolute.idx1 + i * 16 + 8,
            get32(absolute.bytes, absolute.idx1 + i * 16 + 8) + uint32_t(absolute.moviData - 4));
    // No index at all: the chunks of "movi" are walked.
    RawAvi unindexed = original;
    unindexed.bytes.replace(unindexed.idx1 - 8, 4, "JUNK");

    const std::pair<const char*, const std::string*> variants[] = {
        {"bottom-up.avi", &bottomUp.bytes}, {"absolute.avi", &absolute.bytes}, {"unindexed.avi", &unindexed.bytes}};
    for (const auto& [name, bytes] : variants) {
        SCOPED_TRACE(name);
        const auto file = open(writeVariant(name, *bytes));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getInfo().frameCount, kFrames);
        expectFrames(*file, reference, INFINITY);
        const auto sound = open(*folder / name, Plugin::InputService::kAudio);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->readAudio(0)->getChannel(0)[1000],
            reinterpret_cast<const int16_t*>(fixture("raw", ".pcm").data())[2000] / 32768.0f);
    }
}

// The frames of the ffmpeg file in an OpenDML file of two RIFF segments ("AVI " and
// "AVIX"), each with its own standard index, found through the stream's super index.
std::string makeOpenDml(const RawAvi& source, const std::string& strf, uint32_t frameBytes)
{
    auto chunk = [](const char* id, const std::string& data) {
        std::string out(id, 4);
        out.resize(8);
        put32(out, 4, uint32_t(data.size()));
        return out + data + (data.size() & 1 ? std::string(1, '\0') : std::string());
    };
    auto list = [&](const char* type, const std::string& body) { return chunk("LIST", std::string(type, 4) + body); };
    const std::vector<size_t> frames = source.videoChunks();
    const size_t half = frames.size() / 2;

    std::string strh(56, '\0');
    strh.replace(0, 4, "vids");
    put32(strh, 20, 1);  // dwScale
    put32(strh, 24, 30); // dwRate
    put32(strh, 32, uint32_t(frames.size()));
    std::string indx(24 + 2 * 16, '\0');
    put32(indx, 0, 4 | 0 << 16); // wLongsPerEntry 4, index of indexes
    indx[3] = 0;
    put32(indx, 4, 2);
    indx.replace(8, 4, "00db");
    const std::string hdrlBody = chunk("avih", std::string(56, '\0')) +
                                 list("strl", chunk("strh", strh) + chunk("strf", strf) + chunk("indx", indx)) +
                                 list("odml", chunk("dmlh", std::string(248, '\0')));
    std::string file = "RIFF....AVI " + list("hdrl", hdrlBody);

    // One segment: a movi list of frames [first, last) and its standard index.
    std::vector<uint64_t> indexAt;
    auto segment = [&](size_t first, size_t last, size_t listAt) {
        std::string movi = "movi";
        std::vector<uint32_t> offsets;
        for (size_t i = first; i < last; ++i) {
            offsets.push_back(uint32_t(8 + movi.size() + 8)); // the data, from the list's start
            movi += chunk("00db", source.bytes.substr(frames[i], frameBytes));
        }
        std::string ix(24 + offsets.size() * 8, '\0');
        put32(ix, 0, 2 | 1u << 24); // two longs per entry, an index of chunks
        put32(ix, 4, uint32_t(offsets.size()));
        ix.replace(8, 4, "00db");
        put32(ix, 12, uint32_t(listAt)); // qwBaseOffset, low half
        for (size_t i = 0; i < offsets.size(); ++i) {
            put32(ix, 24 + i * 8, offsets[i]);
            put32(ix, 24 + i * 8 + 4, frameBytes);
        }
        indexAt.push_back(listAt + 8 + movi.size());
        movi += chunk("ix00", ix);
        return chunk("LIST", movi);
    };
    file += segment(0, half, file.size());
    put32(file, 4, uint32_t(file.size() - 8));
    const size_t second = file.size();
    std::string avix = "RIFF....AVIX";
    avix += segment(half, frames.size(), second + avix.size());
    put32(avix, 4, uint32_t(avix.size() - 8));
    file += avix;

    // The super index names both standard indexes.
    const size_t entries = PluginTest::findId(file, "indx") + 8 + 24;
    for (size_t i = 0; i < 2; ++i) {
        put32(file, entries + i * 16, uint32_t(indexAt[i]));
        put32(file, entries + i * 16 + 8, uint32_t(24 + 8 * (i ? frames.size() - half : half) + 8));
        put32(file, entries + i * 16 + 12, uint32_t(i ? frames.size() - half : half));
    }
    return file;
}

TEST_F(AviFileReaderTest, OpenDmlStandardIndexesReachEverySegment)
{
    const RawAvi original(fixture("raw", ".avi"));
    const std::string strf = original.bytes.substr(original.strf, get32(original.bytes, original.strf - 4));
    const std::string path = writeVariant("opendml.avi", makeOpenDml(original, strf, kWidth * 3 * kHeight));
    EXPECT_EQ(PluginTest::probeVideo(path), "64,48,30/1," + std::to_string(kFrames)) << "ffprobe reads the file too";
    const auto file = open(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getInfo().frameCount, kFrames);
    expectFrames(*file, fixture("raw", ".pixels"), INFINITY);
}

TEST_F(AviFileReaderTest, EmptyChunksRepeatThisFilesPictureAndShortIndexesShortenTheFile)
{
    RawAvi dropped(fixture("raw", ".avi"));
    // Frame 5 stored empty, as a dropped frame.
    for (size_t i = 0, video = 0; i < dropped.entries; ++i)
        if (dropped.bytes.compare(dropped.idx1 + i * 16, 2, "00") == 0 && video++ == 5)
            put32(dropped.bytes, dropped.idx1 + i * 16 + 12, 0);
    // The header claims 1000 frames.
    const size_t strh = PluginTest::findId(dropped.bytes, "strh") + 8;
    put32(dropped.bytes, strh + 32, 1000);
    FilesTest::LogCatcher log;
    const auto file = open(writeVariant("dropped.avi", dropped.bytes));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getInfo().frameCount, kFrames);
    bool logged = false;
    for (const auto& line : log.of("INFO"))
        logged = logged || line.text == "invalid video frame num info.";
    EXPECT_TRUE(logged);

    // Another file's frame read in between leaves nothing behind for this one.
    const auto other = open(aviPath(*folder, "yuy2"));
    ASSERT_NE(other, nullptr);
    const std::string reference = fixture("raw", ".pixels");
    file->readVideo(4);
    other->readVideo(9);
    EXPECT_TRUE(std::isinf(comparePicture(*file->readVideo(5), reference, 4)));
    EXPECT_TRUE(std::isinf(comparePicture(*file->readVideo(6), reference, 6)));
}

// Each audio stream is a track: the file says how many it has, the track asked for (":" and
// its digit before the path) is the one read beside the pictures, and a track the file does
// not have opens nothing.
TEST_F(AviFileReaderTest, EachAudioStreamIsATrackReadWhereItIsAskedFor)
{
    const std::string path = *folder / "tracks.avi";
    for (int track = 0; track < 3; ++track) {
        SCOPED_TRACE(track);
        const std::string asked = track == 0 ? path : ":" + std::to_string(track) + path;
        const auto file = open(asked, Plugin::InputService::kAudio);
        ASSERT_NE(file, nullptr);
        const auto& info = file->getInfo();
        EXPECT_EQ(info.flags,
            Plugin::InputFile::kFlagVideo | Plugin::InputFile::kFlagAudio | Plugin::InputFile::kFlagMultiTrack);
        EXPECT_EQ(info.audioTracks, 3);
        EXPECT_EQ(info.videoTracks, 1);
        const auto block = file->readAudio(0);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->getChannel(0)[100], 0.125f * float(track + 1));
        EXPECT_NE(open(asked), nullptr) << "the pictures of every track";
    }
    EXPECT_EQ(open(":3" + path, Plugin::InputService::kAudio), nullptr);
    // A file of one sound stream has that one track only.
    EXPECT_EQ(open(aviPath(*folder, "raw"), Plugin::InputService::kAudio)->getInfo().audioTracks, 1);
    EXPECT_EQ(open(":1" + aviPath(*folder, "raw"), Plugin::InputService::kAudio), nullptr);
}

TEST_F(AviFileReaderTest, ShortFormatChunksDropTheirStream)
{
    RawAvi damaged(fixture("raw", ".avi"));
    // The audio stream's "strf" cut to 14 bytes: audio goes, video stays.
    const size_t audioStrf = PluginTest::findId(damaged.bytes, "strf", damaged.strf) + 4;
    put32(damaged.bytes, audioStrf, 14);
    const std::string path = writeVariant("short-strf.avi", damaged.bytes);
    const auto file = open(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getInfo().flags, Plugin::InputFile::kFlagVideo);
    EXPECT_EQ(open(path, Plugin::InputService::kAudio), nullptr);

    // The video "strf" cut below a BITMAPINFOHEADER: video goes too, so nothing opens.
    put32(damaged.bytes, damaged.strf - 4, 20);
    EXPECT_EQ(open(writeVariant("short-both.avi", damaged.bytes)), nullptr);
}

} // namespace
