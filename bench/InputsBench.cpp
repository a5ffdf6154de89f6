// The built-in inputs of the real program, each beside ffmpeg doing the same reading in the
// same run:
//   - a 1080p MJPEG movie object rendered frame by frame (no read-back) against
//     `ffmpeg -threads 1` decoding the file to RGBA;
//   - a 300-image 1080p PNG sequence against ffmpeg reading it with one thread;
//   - one minute of 48 kHz stereo WAV through the audio worker against ffmpeg decoding it;
//   - a 60-character text with edge and 表示速度 at 1080p, per frame once its glyphs are cached;
//   - the resident size while a 1000-image 1080p sequence plays with ImageCacheSize 100, with
//     what the caches account for beside it.
// Each case is a time range of one project, rendered one after the other.
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "Resident.h"
#include "app/Startup.h"
#include "cache/CacheService.h"
#include "cache/VramCache.h"
#include "edit/EditService.h"
#include "media/PictureMemory.h"
#include "platform/ui/MainThread.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/Text.h"
#include "window/WindowService.h"

#include "app/ProjectText.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kMovieFrames = 300;
constexpr int kSequenceFrames = 300;
constexpr int kTextFrames = 60;
constexpr int kMemoryFrames = 1000;
constexpr int kAudioFrames = 60 * 30; // one minute at 30 frames/s

// The project's time ranges, one per case.
constexpr int kMovieStart = 0;
// Each range begins where the one before it ends, so changing one frame count moves all the later
// cases along. With the counts above, the movie covers frames 0 to 299, the sequence 300 to 599,
// the text 600 to 659 and the memory case 660 to 1659.
constexpr int kSequenceStart = kMovieStart + kMovieFrames;
constexpr int kTextStart = kSequenceStart + kSequenceFrames;
constexpr int kMemoryStart = kTextStart + kTextFrames;
constexpr int kEnd = kMemoryStart + kMemoryFrames;

using Clock = std::chrono::steady_clock;

using BenchMemory::residentMegabytes;

// Mebibytes, so a count of 104857600 bytes gives 100.0.
double megabytes(uint64_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

QString pathText(const fs::path& path) { return QString::fromStdString(path.string()); }

// Seconds the ffmpeg command line took; negative when it is missing or fails.
double runFfmpeg(const QStringList& args)
{
    QProcess ffmpeg;
    QElapsedTimer timer;
    timer.start();
    // -y lets ffmpeg write to outputs that exist already, as /dev/null does, and -nostdin keeps it
    // from waiting on the terminal for an answer.
    ffmpeg.start("ffmpeg", QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + args);
    // The limit is ten minutes in milliseconds. The wait also returns false when the program could
    // not be started, so a missing ffmpeg ends here as well.
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

// Takes a copy, so sorting leaves the caller's frame order alone. For an even count it returns the
// upper of the two middle values; the 55 text frames left after the warm-up give index 27.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the cases as a chain: each phase gets the next one as a callback, and its last frame posts
// that callback. As no phase starts before the previous one has ended, they can share phaseStart,
// phaseSeconds and frameMs. The queued callbacks hold a pointer to this object, so it must outlive
// the application run.
class Bench {
public:
    // Video frames [first, first + count) one after the other; then next runs on the main thread.
    void video(int first, int count, std::function<void()> next)
    {
        auto& worker = Render::RenderService::get()->videoWorker();
        phaseStart = Clock::now();
        // The first interval is measured from the start of the phase, so it also contains whatever
        // the worker needs to deliver its first frame.
        lastFrame = Clock::now();
        frameMs.clear();
        // All frames are requested up front, so the phase time is that of the worker going through
        // its queue. With a count of 0 nothing would be requested and next would not run.
        for (int f = first; f < first + count; ++f) {
            worker.requestTask(Render::kOneOffTask, f,
                [this, last = first + count - 1, next](int32_t frame, Media::RenderBuffer&, Anchor::AnchorList&) {
                    const auto now = Clock::now();
                    // These are times between finished frames, not render times taken inside the
                    // worker.
                    frameMs.push_back(std::chrono::duration<double, std::milli>(now - lastFrame).count());
                    lastFrame = now;
                    // Sampled once per finished frame, so a short rise between two frames can be
                    // missed.
                    peakResident = std::max(peakResident, residentMegabytes());
                    // The phase ends at the highest frame number, not after counting the
                    // callbacks, so this relies on frames finishing in the order they were
                    // requested.
                    if (frame == last) {
                        phaseSeconds = std::chrono::duration<double>(now - phaseStart).count();
                        // next clears frameMs and queues more frames, so it is posted and not
                        // called from within this callback.
                        Platform::postToMainThread(next);
                    }
                });
        }
    }

    // Works like video() but keeps just the total time. Its frame numbers start at 0, where the
    // project's audio object starts, and run to 1799.
    void audio(std::function<void()> next)
    {
        auto& worker = Render::RenderService::get()->audioWorker();
        phaseStart = Clock::now();
        for (int f = 0; f < kAudioFrames; ++f)
            worker.requestTask(Render::kOneOffTask, f, [this, next](int32_t frame, Media::AudioBuffer&) {
                if (frame == kAudioFrames - 1) {
                    phaseSeconds = std::chrono::duration<double>(Clock::now() - phaseStart).count();
                    Platform::postToMainThread(next);
                }
            });
    }

    void start()
    {
        video(kMovieStart, kMovieFrames, [this] {
            // Saved before the next phase begins, because that phase overwrites phaseSeconds.
            movieSeconds = phaseSeconds;
            video(kSequenceStart, kSequenceFrames, [this] {
                sequenceSeconds = phaseSeconds;
                video(kTextStart, kTextFrames, [this] {
                    // The first frames place the glyphs in the cache.
                    textMs = median(std::vector<double>(frameMs.begin() + std::min<size_t>(5, frameMs.size()), frameMs.end()));
                    // The baseline is taken after three phases have run, so it includes what they
                    // left in the caches. Clearing the peak next drops their samples, and the
                    // memory phase then records its own.
                    idleResident = residentMegabytes();
                    peakResident = 0;
                    video(kMemoryStart, kMemoryFrames, [this] {
                        // What the caches account for once the sequence has played, and what
                        // the allocator holds freed.
                        auto& caches = *Cache::CacheService::get();
                        imageCacheMegabytes = megabytes(caches.getImageCache().getStore().getUsedBytes());
                        vramHeldMegabytes = megabytes(caches.getVramCache().getStore().getUsedBytes());
                        allocatorFreeMegabytes = megabytes(mallinfo2().fordblks);
                        pictureReserveMegabytes = megabytes(Media::PictureBlock::reservedBytes());
                        // The cache figures are read before this call, so the audio phase cannot
                        // change them.
                        audio([this] {
                            audioSeconds = phaseSeconds;
                            // The last link of the chain: closing the window is what lets
                            // runApplication return to main.
                            Window::WindowService::get()->close();
                        });
                    });
                });
            });
        });
    }

    Clock::time_point phaseStart, lastFrame;
    // Holds the phase that ended last; the per-case fields below keep the copies.
    double phaseSeconds = 0;
    std::vector<double> frameMs;
    double movieSeconds = 0, sequenceSeconds = 0, audioSeconds = 0, textMs = 0;
    double idleResident = 0, peakResident = 0;
    double imageCacheMegabytes = 0, vramHeldMegabytes = 0, allocatorFreeMegabytes = 0, pictureReserveMegabytes = 0;
};

// Writes a 16-bit stereo PCM file with a plain 44-byte header. The whole file is built in memory
// first; 60 seconds make 2880000 sample pairs of 4 bytes, or 11520000 bytes of data.
void writeWave(const fs::path& path, int seconds)
{
    const uint32_t rate = 48000, frames = rate * uint32_t(seconds), bytes = frames * 4;
    std::string wave = "RIFF";
    // Appends the low n bytes of v, lowest first, as RIFF wants them: 48000 (0xBB80) in 4 bytes
    // becomes 80 BB 00 00.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            wave += char((v >> (8 * i)) & 0xff);
    };
    // The RIFF size leaves out the first 8 bytes of the file, hence 36 header bytes plus the data.
    put(36 + bytes, 4);
    wave += "WAVEfmt ";
    // In order: format block size, PCM, channels, sample rate, bytes per second (192000), bytes
    // per sample pair, bits per sample.
    put(16, 4), put(1, 2), put(2, 2), put(rate, 4), put(rate * 4, 4), put(4, 2), put(16, 2);
    wave += "data";
    put(bytes, 4);
    wave.reserve(wave.size() + bytes);
    for (uint32_t i = 0; i < frames; ++i) {
        // A sawtooth from -10000 to 9999, so its negation for the right channel also fits in 16
        // bits. The first pair is -10000 and 10000.
        const int16_t v = int16_t((i * 37) % 20000 - 10000);
        put(uint16_t(v), 2), put(uint16_t(-v), 2);
    }
    std::ofstream(path, std::ios::binary) << wave;
}

void ratioLine(const char* what, double ours, const char* anchorName, double anchor, const char* aim)
{
    // Both figures are rates, so a ratio above 1 means ours is faster. An anchor of 0 stands for a
    // failed ffmpeg run and prints a ratio of 0.00.
    std::printf("%-44s %8.1f   %-40s %8.1f   ratio %5.2fx   (aim %s)\n", what, ours, anchorName, anchor,
        anchor > 0 ? ours / anchor : 0.0, aim);
}

} // namespace

int main(int argc, char** argv)
{
    // mkdtemp replaces the X characters in place, so it needs a writable string.
    std::string pattern = (fs::temp_directory_path() / "tarvok2-bench-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    auto cleanUp = [&] {
        std::error_code ec;
        fs::remove_all(folder, ec);
    };
    // The environment and the settings file must be ready before runApplication, so that the run
    // uses this folder's data and the cache size of 100.
    const fs::path data = folder / "xdg";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("TARVOK2_AUTOMATION", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fs::create_directories(data / "tarvok2");
    std::ofstream(data / "tarvok2" / "tarvok2.ini") << "[Cache]\r\nImageCacheSize=100\r\n";
    int vramCacheMegabytes = Cache::VramCache::kDefaultMegabytes;

    const fs::path movie = folder / "movie.avi";
    const fs::path images = folder / "seq";
    const fs::path wave = folder / "minute.wav";
    fs::create_directories(images);
    const QString source = QString("testsrc2=s=%1x%2:r=30").arg(kWidth).arg(kHeight);
    // The sequence case reads the first 300 of the 1000 pictures made here, and the memory case
    // reads them all.
    if (runFfmpeg({"-f", "lavfi", "-i", source, "-frames:v", QString::number(kMovieFrames), "-c:v", "mjpeg", "-q:v",
            "3", pathText(movie)}) < 0
        || runFfmpeg({"-f", "lavfi", "-i", source, "-frames:v", QString::number(kMemoryFrames),
               pathText(images / "img%04d.png")}) < 0) {
        std::fprintf(stderr, "bench_inputs: the ffmpeg command line is needed (tools/setup installs it)\n");
        cleanUp();
        return 1;
    }
    writeWave(wave, 60);

    // ffmpeg's image2 numbering starts at 1; ours at the chosen file.
    const fs::path firstImage = images / "img0001.png";
    std::string sixty;
    for (int i = 0; i < 6; ++i)
        sixty += "テキスト速度";
    for (int i = 0; i < 4; ++i)
        sixty += "Benchmark!";
    // End frames are inclusive, hence the - 1. The ranges must match the ones Bench::start
    // requests.
    const fs::path project = folder / "inputs.tvp2";
    std::ofstream(project) << TestSupport::sceneHeader(kWidth, kHeight)
            + TestSupport::object(0, 0, kMovieStart, kMovieStart + kMovieFrames - 1,
                {"動画ファイル\nファイル=" + movie.string(), "標準描画"})
            + TestSupport::object(1, 0, kSequenceStart, kSequenceStart + kSequenceFrames - 1,
                {"画像ファイル\nファイル=" + firstImage.string() + "\n連番ファイル=1", "標準描画"})
            + TestSupport::object(2, 0, kTextStart, kTextStart + kTextFrames - 1,
                {"テキスト\nサイズ=64.00\n表示速度=30.00\nフォント=Noto Sans CJK JP\n文字装飾=縁取り文字\nテキスト=" + sixty,
                    "標準描画"})
            + TestSupport::object(3, 0, kMemoryStart, kEnd - 1,
                {"画像ファイル\nファイル=" + firstImage.string() + "\n連番ファイル=1", "標準描画"})
            + TestSupport::object(4, 1, 0, kAudioFrames - 1, {"音声ファイル\nファイル=" + wave.string(), "音声再生"});

    const double ffmpegMovie = runFfmpeg(
        {"-threads", "1", "-i", pathText(movie), "-f", "rawvideo", "-pix_fmt", "rgba", "/dev/null"});
    const double ffmpegSequence = runFfmpeg({"-threads", "1", "-framerate", "30", "-i", pathText(images / "img%04d.png"),
        "-frames:v", QString::number(kSequenceFrames), "-f", "rawvideo", "-pix_fmt", "rgba", "/dev/null"});
    const double ffmpegWave = runFfmpeg({"-i", pathText(wave), "-f", "f32le", "/dev/null"});

    Edit::EditService::setArguments({u"tarvok2", System::Utf8ToWide(project.string())});
    Bench bench;
    // Qt is given the program name alone, whatever was on the command line.
    int qtArgc = 1;
    const int code = App::runApplication(qtArgc, argv, [&bench] { bench.start(); });
    (void)argc;
    // Read back after the run and before cleanUp deletes it; without a VramCacheSize line the
    // default stays. The 14 skips the key and its equals sign, and atoi stops at a trailing
    // carriage return.
    std::ifstream ini(data / "tarvok2" / "tarvok2.ini");
    for (std::string line; std::getline(ini, line);)
        if (line.rfind("VramCacheSize=", 0) == 0)
            vramCacheMegabytes = std::atoi(line.c_str() + 14);
    cleanUp();
    // Audio is the last phase, so a time still at 0 shows that the chain did not reach its end.
    if (code != 0 || bench.movieSeconds <= 0 || bench.audioSeconds <= 0) {
        std::fprintf(stderr, "bench_inputs: the run failed (exit %d)\n", code);
        return 1;
    }
    std::printf("frames/s (seconds of audio per second for the WAV), ours beside ffmpeg's in the same run\n");
    ratioLine("1080p MJPEG movie object, 300 frames", kMovieFrames / bench.movieSeconds,
        "ffmpeg -threads 1 decode to RGBA", ffmpegMovie > 0 ? kMovieFrames / ffmpegMovie : 0, ">= 0.8x");
    ratioLine("300-image 1080p PNG sequence", kSequenceFrames / bench.sequenceSeconds,
        "ffmpeg -threads 1 image2 to RGBA", ffmpegSequence > 0 ? kSequenceFrames / ffmpegSequence : 0, ">= 0.8x");
    ratioLine("one minute of 48 kHz stereo WAV, audio worker", 60.0 / bench.audioSeconds, "ffmpeg decode to f32le",
        ffmpegWave > 0 ? 60.0 / ffmpegWave : 0, ">= 100 s/s of ours");
    std::printf("60-character text with edge and 表示速度, 1080p: %.2f ms per frame, median after 5 frames "
                "(aim < 5 ms)\n",
        bench.textMs);
    std::printf("1000-image 1080p sequence, ImageCacheSize 100: resident %.1f MB before, peak %.1f MB "
                "(aim < 100 + VramCacheSize %d + 300 = %d MB)\n",
        bench.idleResident, bench.peakResident, vramCacheMegabytes, 400 + vramCacheMegabytes);
    std::printf("   of which the image cache holds %.1f MB, the VRAM cache %.1f MB; freed but kept by the "
                "allocator %.1f MB, dropped pictures kept for reuse %.1f MB\n",
        bench.imageCacheMegabytes, bench.vramHeldMegabytes, bench.allocatorFreeMegabytes,
        bench.pictureReserveMegabytes);
    std::printf("(ffmpeg's times include its process start, a few milliseconds)\n");
    return 0;
}
