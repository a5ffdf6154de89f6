// The AVI writer against the layout it promises and against ffmpeg reading the files back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include "OutputTestSupport.h"
#include "app/ProgramRun.h"
#include "app/ProjectText.h"
#include "plugin/AviFileWriter.h"

using namespace OutputTest;
using Plugin::AviFileSaveFile;

namespace {

// Builds the bytes ffmpeg should return: rows top to bottom with no padding, one frame after
// another. Source pixels take two bytes for format 107 and four for the rest, and only the first
// `channels` bytes of a pixel are kept. With format 88 and three channels, four frames of 30 x 20
// give 4 * 30 * 20 * 3 = 7200 bytes.
std::string expectedVideo(int32_t frames, int32_t format, int32_t width, int32_t height, int32_t channels)
{
    const int32_t stride = format == 107 ? 2 : 4;
    std::string out;
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width * stride; ++x)
                if (x % stride < channels)
                    out.push_back(char(pixelByte(f, x / stride, y, x % stride)));
    return out;
}

// Asks the same source again for each frame's sound and joins the raw samples. The result is
// dereferenced unchecked, so ask only for frames whose sound the source delivers.
std::string expectedAudio(FakeSource& source, int32_t frames, uint32_t tag)
{
    std::string out;
    for (int32_t f = 0; f < frames; ++f) {
        auto raw = source.audio(f, frames - 1, tag);
        out.append(reinterpret_cast<const char*>(raw->data.data()), raw->samples * raw->blockAlign);
    }
    return out;
}

// The scene takes its size from the source at the time of the call, so a test must set width and
// height before calling this.
bool writeAvi(const std::filesystem::path& path, FakeSource& source, int32_t frames, const std::u16string& video,
    const std::u16string& audio, uint64_t limit = AviFileSaveFile::kSegmentLimit)
{
    AviFileSaveFile job(sceneOf(frames, source.width, source.height), wide(path), source, video, audio, limit);
    return job.save();
}

// Error text is merged into the output, so a complaint from ffprobe breaks the comparison with the
// expected string. The csv option drops section names and leaves bare values, each answer ending
// in a newline.
std::string probe(const std::filesystem::path& path, const std::string& entries, const std::string& select = "")
{
    return run("ffprobe -v error " + select + " -show_entries " + entries + " -of csv=p=0 " + quote(path) + " 2>&1");
}

// Makes ffprobe read through the stream and count, so the number comes from the chunks it can
// reach and not from a frame count in the header.
std::string countPackets(const std::filesystem::path& path, const char* stream)
{
    return probe(path, "stream=nb_read_packets", std::string("-count_packets -select_streams ") + stream);
}

} // namespace

TEST(AviFileWriter, TenFramesHaveThePlainLayoutAndPlayInFfmpeg)
{
    TempFolder folder;
    FakeSource source;
    const auto path = folder / "out.avi";
    ASSERT_TRUE(writeAvi(path, source, 10, u"RGB24bit", u"PCM16bit"));
    // Frames and their sound render ahead while the writer writes the one before.
    EXPECT_EQ(std::make_tuple(source.videoDepth, source.audioDepth), std::make_tuple(8u, 8u));
    const std::string bytes = readAll(path);
    // A frame is 64 * 48 * 3 = 9216 bytes of picture and 1600 * 4 = 6400 of sound, plus two chunk
    // headers of 8, so 15632. 4096 bytes before the data, ten frames and 328 bytes of index make
    // 160744.
    ASSERT_EQ(bytes.size(), 160744u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "AVI ");
    EXPECT_EQ(bytes.substr(4096, 4), "00db");
    EXPECT_EQ(bytes.substr(4092, 4), "movi");
    // The three placeholders stay JUNK in a file that never reached the limit.
    EXPECT_EQ(bytes.substr(220, 4), "JUNK");
    EXPECT_EQ(bytes.find("indx"), std::string::npos);
    EXPECT_EQ(bytes.find("odml"), std::string::npos);
    // The index is the last chunk: an 8-byte header and 20 entries of 16 bytes, one for each of
    // the ten pictures and ten sound chunks.
    const size_t idx1 = bytes.size() - 328;
    EXPECT_EQ(bytes.substr(idx1, 4), "idx1");
    EXPECT_EQ(u32At(bytes, idx1 + 4), 320u);
    EXPECT_EQ(bytes.substr(idx1 + 8, 4), "00db");
    // Offsets in "idx1" count from the "movi" word itself, so the first chunk right behind it is
    // at 4, not 0.
    EXPECT_EQ(u32At(bytes, idx1 + 16), 4u);
    EXPECT_EQ(bytes.substr(idx1 + 24, 4), "01wb");
    EXPECT_EQ(u32At(bytes, 48), 10u);    // avih dwTotalFrames
    // 1000000 / 30 with the fraction cut off.
    EXPECT_EQ(u32At(bytes, 32), 33333u); // dwMicroSecPerFrame

    EXPECT_EQ(probe(path, "stream=codec_name,r_frame_rate", "-select_streams v:0"), "rawvideo,30/1\n");
    EXPECT_EQ(probe(path, "stream=codec_name,sample_rate,channels", "-select_streams a:0"), "pcm_s16le,48000,2\n");
    EXPECT_EQ(countPackets(path, "v:0"), "10\n");
    // Decodes both streams completely and throws the result away. Empty output means ffmpeg had
    // nothing to report.
    EXPECT_EQ(run("ffmpeg -v error -i " + quote(path) + " -f null - 2>&1"), "");
}

// One export setting together with what decoding must yield: `pixFmt` and `sampleFmt` are ffmpeg's
// names for the raw output, while `format`, `channels` and `tag` feed the functions that build the
// expected bytes.
struct FormatCase {
    const char16_t* video;
    const char16_t* audio;
    const char* pixFmt;
    int32_t format;
    // Bytes kept of each source pixel, not colour channels: YUY2 has 2 here because its pixels
    // take two bytes each.
    int32_t channels;
    const char* sampleFmt;
    // Wave format tag handed to the source: 1 for integer samples, 3 for float. It has to agree
    // with the `audio` text, or the expected samples are of the wrong type.
    uint32_t tag;
};

class AviFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(AviFormats, DecodeBitExactInFfmpeg)
{
    const FormatCase& c = GetParam();
    TempFolder folder;
    FakeSource source;
    // Only the 24-bit cases are padded, from 90 to 92 bytes a row. The expected bytes have no
    // padding, so a wrong row length in the file shifts every row after the first.
    source.width = 30; // rows of 90 bytes: the DIB rows are padded
    source.height = 20;
    const auto path = folder / "out.avi";
    ASSERT_TRUE(writeAvi(path, source, 4, c.video, c.audio));
    // Here ffmpeg's messages are discarded, not merged, because they would end up among the raw
    // picture bytes on standard output.
    const std::string video =
        run("ffmpeg -v error -i " + quote(path) + " -map 0:v -f rawvideo -pix_fmt " + c.pixFmt + " - 2>/dev/null");
    // Comparing inside EXPECT_TRUE keeps binary data out of the failure text, which then gives
    // just the size. A short size points to lost frames, a correct one to wrong bytes.
    EXPECT_TRUE(video == expectedVideo(4, c.format, 30, 20, c.channels)) << "video differs, " << video.size() << " bytes";
    const std::string audio = run("ffmpeg -v error -i " + quote(path) + " -map 0:a -f " + c.sampleFmt + " - 2>/dev/null");
    EXPECT_TRUE(audio == expectedAudio(source, 4, c.tag)) << "audio differs, " << audio.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Types, AviFormats,
    ::testing::Values(FormatCase{u"RGB24bit", u"PCM16bit", "bgr24", 88, 3, "s16le", 1},
        FormatCase{u"RGB24bit", u"PCM(float)32bit", "bgr24", 88, 3, "f32le", 3},
        FormatCase{u"RGBA32bit", u"PCM16bit", "bgra", 87, 4, "s16le", 1},
        FormatCase{u"RGBA32bit", u"PCM(float)32bit", "bgra", 87, 4, "f32le", 3},
        FormatCase{u"YUY2", u"PCM16bit", "yuyv422", 107, 2, "s16le", 1},
        FormatCase{u"YUY2", u"PCM(float)32bit", "yuyv422", 107, 2, "f32le", 3},
        // Unknown text is 24-bit RGB.
        FormatCase{u"nonsense", u"PCM16bit", "bgr24", 88, 3, "s16le", 1}));

TEST(AviFileWriter, FloatAudioHeader)
{
    TempFolder folder;
    FakeSource source;
    const auto path = folder / "out.avi";
    ASSERT_TRUE(writeAvi(path, source, 2, u"RGB24bit", u"PCM(float)32bit"));
    const std::string bytes = readAll(path);
    // "auds" is the first field of the stream header's data, so the offsets below count from the
    // start of that structure and not from the chunk.
    const size_t strh = bytes.find("auds");
    ASSERT_NE(strh, std::string::npos);
    EXPECT_EQ(u32At(bytes, strh + 4), 3u);           // fccHandler: the format tag
    // Two channels of four bytes make a block of 8. Rate divided by scale must give back 48000
    // blocks a second.
    EXPECT_EQ(u32At(bytes, strh + 20), 8u);          // dwScale: block align
    EXPECT_EQ(u32At(bytes, strh + 24), 8u * 48000u); // dwRate
}

// With 15632 bytes a frame, twelve frames come to 187584 bytes, far past the limit of 40000, so
// the file has to split several times. The decoded streams must still join without a gap.
TEST(AviFileWriter, OpenDmlPastTheSegmentLimit)
{
    TempFolder folder;
    FakeSource source;
    const auto path = folder / "big.avi";
    const int32_t frames = 12;
    ASSERT_TRUE(writeAvi(path, source, frames, u"RGB24bit", u"PCM16bit", 40000));
    const std::string bytes = readAll(path);
    EXPECT_NE(bytes.find("indx"), std::string::npos);
    // "odml" is the type word of a list, so the "LIST" code is 8 bytes before it. Behind it come
    // the "dmlh" code, its size and, at 12, the frame count for all segments together.
    const size_t odml = bytes.find("odml");
    ASSERT_NE(odml, std::string::npos);
    EXPECT_EQ(bytes.substr(odml - 8, 4), "LIST");
    EXPECT_EQ(bytes.substr(odml + 4, 4), "dmlh");
    EXPECT_EQ(u32At(bytes, odml + 12), uint32_t(frames));
    EXPECT_NE(bytes.find("ix00"), std::string::npos);
    EXPECT_NE(bytes.find("ix01"), std::string::npos);
    EXPECT_EQ(bytes.find("idx1"), bytes.rfind("idx1")); // only in the first RIFF
    // Every segment's first media chunk starts on a 2048-byte boundary.
    int segments = 0;
    // The search goes on four bytes after each hit, so the same segment is not found twice.
    for (size_t at = bytes.find("AVIX"); at != std::string::npos; at = bytes.find("AVIX", at + 4)) {
        ++segments;
        const size_t movi = bytes.find("movi", at);
        ASSERT_NE(movi, std::string::npos);
        EXPECT_EQ((movi + 4) % 2048, 0u);
        EXPECT_EQ(bytes.substr(movi + 4, 4), "00db");
    }
    EXPECT_GE(segments, 2);
    EXPECT_EQ(countPackets(path, "v:0"), std::to_string(frames) + "\n");
    EXPECT_EQ(run("ffmpeg -v error -i " + quote(path) + " -f null - 2>&1"), "");
    const std::string video = run("ffmpeg -v error -i " + quote(path) + " -map 0:v -f rawvideo -pix_fmt bgr24 - 2>/dev/null");
    EXPECT_TRUE(video == expectedVideo(frames, 88, 64, 48, 3));
    const std::string audio = run("ffmpeg -v error -i " + quote(path) + " -map 0:a -f s16le - 2>/dev/null");
    EXPECT_TRUE(audio == expectedAudio(source, frames, 1));
}

// Running out of segments raises an exception but keeps the file, unlike a failed write, which
// leaves nothing of the new export.
TEST(AviFileWriter, TheHundredthSegmentLimitStopsWithAPlayableFile)
{
    TempFolder folder;
    FakeSource source;
    source.width = 8;
    source.height = 8;
    const auto path = folder / "limit.avi";
    // A limit of one byte starts a segment after every frame.
    EXPECT_THROW(
        {
            try {
                writeAvi(path, source, 120, u"RGB24bit", u"PCM16bit", 1);
            } catch (const std::exception& e) {
                EXPECT_NE(std::string(e.what()).find("exceeded super index entry max."), std::string::npos);
                // Thrown again so that EXPECT_THROW sees it. If the exception ended here, the
                // outer check would fail.
                throw;
            }
        },
        std::exception);
    // 120 frames were asked for. With one frame to a segment, the hundred segments hold the first
    // hundred of them.
    EXPECT_EQ(countPackets(path, "v:0"), "100\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"limit.avi"});
}

// A frame that cannot be rendered still takes up its place in the file. Pictures 0 and 3 and the
// sound of frame 1 are missing, yet all five frames must come out, so that nothing later moves
// forward.
TEST(AviFileWriter, MissingPicturesAndSoundKeepTheTiming)
{
    TempFolder folder;
    FakeSource source;
    source.width = 8;
    source.height = 4;
    source.missingVideo = {0, 3};
    source.missingAudio = {1};
    const auto path = folder / "gaps.avi";
    ThreadLogCapture log;
    ASSERT_TRUE(writeAvi(path, source, 5, u"RGB24bit", u"PCM16bit"));
    EXPECT_EQ(countPackets(path, "v:0"), "5\n");
    const std::string video = run("ffmpeg -v error -i " + quote(path) + " -map 0:v -f rawvideo -pix_fmt bgr24 - 2>/dev/null");
    const size_t frameBytes = 8 * 4 * 3;
    // The size is asserted first because the checks below cut the output at fixed frame positions.
    ASSERT_EQ(video.size(), 5 * frameBytes);
    EXPECT_EQ(video.substr(0, frameBytes), std::string(frameBytes, '\0')); // black before the first picture
    // Frame 3 is missing, so the picture of frame 2 is written again.
    EXPECT_EQ(video.substr(3 * frameBytes, frameBytes), video.substr(2 * frameBytes, frameBytes));
    // Two frames are built and the first is cut off, which leaves the picture of frame 1.
    EXPECT_EQ(video.substr(1 * frameBytes, frameBytes), expectedVideo(2, 88, 8, 4, 3).substr(frameBytes));
    const std::string audio = run("ffmpeg -v error -i " + quote(path) + " -map 0:a -f s16le - 2>/dev/null");
    // One frame of sound is 48000 / 30 = 1600 samples of 4 bytes.
    ASSERT_EQ(audio.size(), 5u * 1600 * 4);
    EXPECT_EQ(audio.substr(1600 * 4, 1600 * 4), std::string(1600 * 4, '\0'));
    EXPECT_EQ(audio.substr(0, 1600 * 4), expectedAudio(source, 1, 1));
    EXPECT_EQ(log.levelOf("could not be rendered; the previous picture"), 3);
    EXPECT_EQ(log.levelOf("silence is written"), 3);
}

TEST(AviFileWriter, LargeScaleFrameTimeIsComputedIn64Bits)
{
    TempFolder folder;
    FakeSource source;
    source.width = 8;
    source.height = 8;
    // The scene is built by hand because `writeAvi` offers no way to change the rate and scale.
    auto scene = sceneOf(1, 8, 8);
    scene.rate = 30000;
    scene.scale = 100000; // 0.3 fps: scale x 1000000 overflows 32 bits
    const auto path = folder / "slow.avi";
    AviFileSaveFile job(scene, wide(path), source, u"RGB24bit", u"PCM16bit");
    ASSERT_TRUE(job.save());
    // 100000 * 1000000 / 30000 = 3333333 with the fraction cut off. Wrapped to 32 bits, the
    // product would be 1215752192 and the result 40525.
    EXPECT_EQ(u32At(readAll(path), 32), 3333333u);
}

TEST(AviFileWriter, CancelledExportIsAValidFileOfTheFramesWritten)
{
    TempFolder folder;
    FakeSource source;
    const auto path = folder / "cut.avi";
    // Built here and not through `writeAvi`, because the callback needs the job itself to ask for
    // the abort. It must be in place before `save` runs.
    AviFileSaveFile job(sceneOf(10), wide(path), source, u"RGB24bit", u"PCM16bit");
    source.onVideo = [&](int32_t frame) {
        // The request arrives while frame 4 is being rendered. That frame is still written, so
        // frames 0 to 4 make five, whatever else was rendered ahead.
        if (frame == 4)
            job.requestAbort();
    };
    // A cancelled export counts as a success: `save` returns true and the file is finished with
    // its indexes.
    EXPECT_TRUE(job.save());
    EXPECT_EQ(countPackets(path, "v:0"), "5\n");
    EXPECT_EQ(run("ffmpeg -v error -i " + quote(path) + " -f null - 2>&1"), "");
    EXPECT_EQ(job.getProgressDone(), 5);
}

TEST(AviFileWriter, AFailedWriteLeavesNoPartialFileAndKeepsTheOlderOne)
{
    TempFolder folder;
    const auto path = folder / "keep.avi";
    writeAll(path, "older file");
    // A file system that fills up: writes past the size limit fail (EFBIG).
    struct rlimit saved;
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Crossing the limit also raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns an error that the writer can handle.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    struct rlimit small = saved;
    // Well below the 160744 bytes that these ten frames need, so the export cannot finish.
    small.rlim_cur = 60000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    FakeSource source;
    bool threw = false;
    // The exception is noted and not let out, because the limit and the signal handler belong to
    // the whole process. Both must be put back before the checks, or later tests could not write
    // large files either.
    try {
        writeAvi(path, source, 10, u"RGB24bit", u"PCM16bit");
    } catch (const std::exception&) {
        threw = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_TRUE(threw);
    EXPECT_EQ(readAll(path), "older file");
    // A temporary file left in the folder would show up in this list.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"keep.avi"});
}

TEST(AviFileWriter, SixtyFourBitTypesCarryTheirCodes)
{
    for (const auto& [type, code] : {std::pair{u"RGBA64bit(PA64)", "PA64"}, std::pair{u"RGBA64bit(HF64)", "HF64"}}) {
        TempFolder folder;
        FakeSource source;
        source.width = 6;
        source.height = 4;
        const auto path = folder / "deep.avi";
        ThreadLogCapture log;
        ASSERT_TRUE(writeAvi(path, source, 2, type, u"PCM16bit"));
        EXPECT_FALSE(log.has("could not be rendered")); // the pictures themselves went in
        const std::string bytes = readAll(path);
        const size_t strh = bytes.find("vids");
        ASSERT_NE(strh, std::string::npos);
        EXPECT_EQ(bytes.substr(strh + 4, 4), code);
        // Searching from the video header on finds the format chunk of the video stream and not
        // that of the sound.
        const size_t strf = bytes.find("strf", strh);
        // 8 skips the chunk's code and size; biCompression is at 16 in the bitmap header and
        // biSizeImage at 20.
        EXPECT_EQ(bytes.substr(strf + 8 + 16, 4), code); // biCompression
        EXPECT_EQ(u32At(bytes, strf + 8 + 20), 6u * 4u * 8u); // biSizeImage
        EXPECT_EQ(bytes.substr(4096, 4), "00db");
        // The size field of the first picture chunk: 6 * 4 pixels of 8 bytes are 192.
        EXPECT_EQ(u32At(bytes, 4100), 6u * 4u * 8u);
    }
}

namespace {

// The chunks of a RIFF file as "CODE@offset", lists as "LIST:type@offset" with their
// chunks after them; the media chunks are left out.
void riffChunks(const std::string& bytes, size_t at, size_t end, std::vector<std::string>& out)
{
    // A chunk is looked at only if its 8-byte header fits before `end`, so a few stray bytes at
    // the end stop the walk.
    while (at + 8 <= end) {
        const std::string code = bytes.substr(at, 4);
        const uint32_t size = u32At(bytes, at + 4);
        if (code == "RIFF" || code == "LIST") {
            out.push_back(code + ":" + bytes.substr(at + 8, 4) + "@" + std::to_string(at));
            // The contents of a list start after code, size and type word, 12 bytes in. The end is
            // held within the parent's, so a list with too large a size cannot lead the walk
            // outside it.
            riffChunks(bytes, at + 12, std::min<size_t>(at + 8 + size, end), out);
        } else if (code != "00db" && code != "01wb") {
            out.push_back(code + "@" + std::to_string(at));
        }
        // Chunks are padded to an even length and the size field leaves the padding out: a size of
        // 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
}

// Drops the offsets, so "LIST:movi@4084" becomes "LIST:movi" and the order of chunks can be
// compared without fixing their positions.
std::vector<std::string> codesOf(const std::vector<std::string>& chunks)
{
    std::vector<std::string> codes;
    for (const std::string& chunk : chunks)
        codes.push_back(chunk.substr(0, chunk.find('@')));
    return codes;
}

// `nth` counts from 0 and goes down only on a matching code, since the second condition is not
// evaluated otherwise. Lists need their full name, such as "LIST:movi". The result is 0 when there
// is no such chunk.
size_t offsetOf(const std::vector<std::string>& chunks, const std::string& code, int nth = 0)
{
    for (const std::string& chunk : chunks)
        if (chunk.rfind(code + "@", 0) == 0 && nth-- == 0)
            return std::stoul(chunk.substr(chunk.find('@') + 1));
    return 0;
}

} // namespace

// The program's own export past the segment limit (lowered for the run: 100000 bytes, past
// which the 7th frame of 64 x 48 with its sound goes): three RIFF segments, the indexes of
// each at the end of its "movi", "idx1" in the first only, the super indexes and the OpenDML
// header filled in; every decoder reads all 20 frames. With a limit of one byte every frame
// starts a segment, and the export stops at the 100th with the file of the frames written.
TEST(AviFileWriter, TheProgramsExportPastTheSegmentLimitIsOpenDml)
{
    // The number is the last frame, counted from 0: 19 gives 20 frames for the 100000-byte limit,
    // 101 gives 102 frames, two more than the hundred segments can take.
    for (const int last : {19, 101}) {
        SCOPED_TRACE(last);
        TestSupport::ProgramRun program;
        TestSupport::writeSine(program.root / "tone.wav", 5);
        program.writeFile(program.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
        program.writeFile(program.root / "p.tvp2", TestSupport::sceneHeader(64, 48)
            + TestSupport::object(0, 0, 0, last, {"図形", "標準描画"})
            + TestSupport::object(1, 1, 0, last, {"音声ファイル\nファイル=" + (program.root / "tone.wav").string(), "音声再生"}));
        const std::filesystem::path target = program.root / "o.avi";
        // The environment must be complete before `start`, as the program runs the export by
        // itself and is only waited for.
        program.environment.insert("TARVOK2_AUTOMATION_EXPORT", "AVIファイル出力");
        program.environment.insert("TARVOK2_AUTOMATION_SAVE", QString::fromStdString(target.string()));
        program.environment.insert("TARVOK2_AUTOMATION_AVI_SEGMENT_LIMIT", last == 19 ? "100000" : "1");
        program.start({QString::fromStdString((program.root / "p.tvp2").string())});
        ASSERT_TRUE(program.waitForExit(120000)) << program.standardError();
        const std::string log = program.allLogText(program.dataFolder() / "Log");
        const std::string bytes = readAll(target);
        std::vector<std::string> chunks;
        riffChunks(bytes, 0, bytes.size(), chunks);
        if (last == 101) {
            EXPECT_NE(log.find("exceeded super index entry max."), std::string::npos) << log;
            const std::vector<std::string> codes = codesOf(chunks);
            EXPECT_EQ(std::count(codes.begin(), codes.end(), "idx1"), 1);
            // The first of the hundred segments is "RIFF:AVI ", which leaves 99 of this type.
            EXPECT_EQ(std::count(codes.begin(), codes.end(), "RIFF:AVIX"), 99);
            EXPECT_EQ(countPackets(target, "v:0"), "100\n");
            continue;
        }
        ASSERT_NE(log.find("export file complete"), std::string::npos) << log;
        EXPECT_EQ(codesOf(chunks), (std::vector<std::string>{"RIFF:AVI ", "LIST:hdrl", "avih", "LIST:strl", "strh",
            "strf", "indx", "LIST:strl", "strh", "strf", "indx", "LIST:odml", "dmlh", "JUNK", "LIST:movi", "ix00", "ix01",
            "idx1", "RIFF:AVIX", "JUNK", "LIST:movi", "ix00", "ix01", "RIFF:AVIX", "JUNK", "LIST:movi", "ix00", "ix01"}));
        // Six frames of 15632 bytes are 93792, and the seventh brings them to 109424, past the
        // limit. Two segments of seven leave six frames for the third.
        const std::vector<uint32_t> framesOf = {7, 7, 6};
        for (int segment = 0; segment < 3; ++segment) {
            SCOPED_TRACE(segment);
            // This is the offset of the "LIST" code. The type word is at 8 and the first media
            // chunk at 12.
            const size_t movi = offsetOf(chunks, "LIST:movi", segment);
            EXPECT_EQ((movi + 12) % 2048, 0u);
            EXPECT_EQ(bytes.substr(movi + 12, 4), "00db");
            // The super index entry of each stream points at its standard index, which counts
            // the segment's chunks from the "movi" data on.
            for (const auto& [stream, code, duration] : {std::tuple{0, "ix00", framesOf[segment]},
                     std::tuple{1, "ix01", framesOf[segment] * 1600}}) {
                const size_t super = offsetOf(chunks, "indx", stream) + 8;
                EXPECT_EQ(u32At(bytes, super + 4), 3u);
                // The super index has a 24-byte header, then 16 bytes for each segment: a 64-bit
                // file offset, a size and a duration.
                const size_t entry = super + 24 + 16 * size_t(segment);
                const size_t index = offsetOf(chunks, code, segment);
                // Reads the low half of the 64-bit offset, which is enough for a file this small.
                EXPECT_EQ(u32At(bytes, entry), uint32_t(index));
                // Index header and 8 bytes for each chunk, without the chunk's own code and size:
                // 80 for seven frames, 72 for six.
                EXPECT_EQ(u32At(bytes, entry + 8), 24 + 8 * framesOf[segment]);
                // Durations are in each stream's own unit, frames for the picture and samples for
                // the sound: 7 and 11200 in a full segment.
                EXPECT_EQ(u32At(bytes, entry + 12), duration);
                EXPECT_EQ(u32At(bytes, index + 8 + 4), framesOf[segment]);
                EXPECT_EQ(u32At(bytes, index + 8 + 12), uint32_t(movi + 12));
                // An entry points at a chunk's data, counted from the base offset checked above.
                // Going back 8 bytes reaches the code. For the first picture the entry holds 8,
                // which leads to the "movi" data itself.
                EXPECT_EQ(bytes.substr(movi + 12 + u32At(bytes, index + 8 + 24) - 8, 4), stream ? "01wb" : "00db");
            }
        }
        // The main header counts the frames of the first segment only; "dmlh" and the stream
        // header carry the full 20.
        EXPECT_EQ(u32At(bytes, offsetOf(chunks, "avih") + 8 + 16), 7u);
        EXPECT_EQ(u32At(bytes, offsetOf(chunks, "dmlh") + 8), 20u);
        EXPECT_EQ(u32At(bytes, offsetOf(chunks, "strh") + 8 + 32), 20u);
        // Seven pictures and seven sound chunks of the first segment, 16 bytes each.
        EXPECT_EQ(u32At(bytes, offsetOf(chunks, "idx1") + 4), 14u * 16u);
        EXPECT_EQ(countPackets(target, "v:0"), "20\n");
        EXPECT_EQ(run("ffmpeg -v error -i " + quote(target) + " -map 0:a -f s16le - 2>/dev/null | wc -c"), "128000\n");
        EXPECT_EQ(run("ffmpeg -v error -i " + quote(target) + " -f null - 2>&1"), "");
    }
}

// The program's export of more than 32 MiB (seven 1920 x 1080 frames, 43.6 MB) goes to the disk
// behind its writes rather than all in the last flush, and the file is whole.
TEST(AviFileWriter, TheProgramsLongExportIsFlushedBehindItsWrites)
{
    TestSupport::ProgramRun program;
    program.writeFile(program.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    // Frames 0 to 6 of 1920 * 1080 * 3 = 6220800 bytes come to about 43.5 MB, which passes 32 MiB
    // once. That is why the log must report exactly one flush.
    program.writeFile(program.root / "p.tvp2",
        TestSupport::sceneHeader(1920, 1080) + TestSupport::object(0, 0, 0, 6, {"図形\nサイズ=400", "標準描画"}));
    const std::filesystem::path target = program.root / "o.avi";
    program.environment.insert("TARVOK2_AUTOMATION_EXPORT", "AVIファイル出力");
    program.environment.insert("TARVOK2_AUTOMATION_SAVE", QString::fromStdString(target.string()));
    program.start({QString::fromStdString((program.root / "p.tvp2").string())});
    ASSERT_TRUE(program.waitForExit(120000)) << program.standardError();
    const std::string log = program.allLogText(program.dataFolder() / "Log");
    ASSERT_NE(log.find("export file complete"), std::string::npos) << log;
    EXPECT_NE(log.find("MB streamed past the cache, flushes behind the writes: 1"), std::string::npos)
        << log;
    EXPECT_EQ(countPackets(target, "v:0"), "7\n");
    EXPECT_EQ(run("ffmpeg -v error -i " + quote(target) + " -f null - 2>&1"), "");
}

// 2.5 GB on disk: run on demand with --gtest_also_run_disabled_tests.
TEST(AviFileWriter, DISABLED_FullHd400FramesSplitAtTheRealLimit)
{
    TempFolder folder;
    FakeSource source;
    source.width = 1920;
    source.height = 1080;
    source.constantImage = FakeSource::makeImage(7, 88, 1920, 1080);
    const auto path = folder / "full.avi";
    ASSERT_TRUE(writeAvi(path, source, 400, u"RGB24bit", u"PCM16bit"));
    // Picture, sound and their chunk headers take 6227216 bytes a frame, 2490886400 for all 400.
    // The other 23232 bytes are headers, indexes and padding.
    EXPECT_EQ(std::filesystem::file_size(path), 2490909632u);
    EXPECT_EQ(countPackets(path, "v:0"), "400\n");
    std::ifstream in(path, std::ios::binary);
    // Only the start of the file is read, since the headers checked here come before the first
    // media data.
    std::string head(8192, '\0');
    in.read(head.data(), head.size());
    const size_t odml = head.find("odml");
    ASSERT_NE(odml, std::string::npos);
    EXPECT_EQ(u32At(head, odml + 12), 400u);
    EXPECT_NE(head.find("indx"), std::string::npos);
    const std::string audio = run("ffmpeg -v error -i " + quote(path) + " -map 0:a -f s16le - 2>/dev/null | wc -c");
    EXPECT_EQ(audio, "2560000\n");
}
