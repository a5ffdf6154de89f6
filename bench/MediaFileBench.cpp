// Reading and writing media files through the program's readers and writers, each beside
// ffmpeg doing the same work in the same run (`-benchmark` rtime; it decodes into the pixel
// format our reader gives): raw, MJPEG and H.264 AVI frames, a WAV file second by second,
// BMP, TGA, PNG and JPEG pictures opened and read; a numbered PNG sequence read through the
// image cache as the image input reads it while it draws (the next pictures decoded ahead
// on several threads); numbered PNG and JPEG files written by the numbered writer, which
// encodes several at once. ffmpeg reads and writes the same numbered files with its own
// threads. Aim: at least 80% of ffmpeg's speed each. Then a 400-frame 1080p AVI export from
// frames in memory, with the peak resident size above that before it (aim: under 200 MB).
// The files are made with the ffmpeg command line in a temporary folder.
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "cache/ImageCache.h"
#include "media/ImageBuffer.h"
#include "media/ImageService.h"
#include "media/PixelFormat.h"
#include "plugin/AviFileWriter.h"
#include "plugin/ImageFileWriter.h"
#include "plugin/InputService.h"
#include "plugin/OutputTestSupport.h"
#include "system/Config.h"
#include "system/Service.h"

namespace fs = std::filesystem;

namespace {

constexpr int kVideoFrames = 60;
constexpr int kPictureRounds = 20;
constexpr int kSequencePictures = 40;
constexpr int kWaveSeconds = 60;
constexpr int kExportFrames = 400;

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

// Runs ffmpeg; its `-benchmark` real time in seconds, or -1 when it fails.
double ffmpeg(const QStringList& args)
{
    QProcess process;
    process.start("ffmpeg", QStringList{"-nostdin", "-hide_banner", "-y", "-benchmark"} + args);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1.0;
    const auto match = QRegularExpression("rtime=([0-9.]+)s").match(QString::fromUtf8(process.readAllStandardError()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1.0;
}

bool make(const QStringList& args) { return ffmpeg(args) >= 0; }

double seconds(const std::function<bool()>& work)
{
    QElapsedTimer timer;
    timer.start();
    if (!work())
        return -1.0;
    return double(timer.nsecsElapsed()) / 1e9;
}

// ffmpeg's name of the pixel format our reader gives, so ffmpeg converts to it as we do.
QString ffmpegFormat(int32_t format)
{
    switch (format) {
    case Media::PixelFormat::kBGRX8:
        return "bgr0";
    case Media::PixelFormat::kBGRA8:
        return "bgra";
    case Media::PixelFormat::kRGBA8:
        return "rgba";
    case Media::PixelFormat::kYUY2:
        return "yuyv422";
    case Media::PixelFormat::kRGBA16:
        return "rgba64le";
    default:
        return {};
    }
}

// ffmpeg decoding the input into our reader's pixel format; a picture is read and decoded
// rounds times. The image2 demuxer's loop reads the file anew for each frame, as we do;
// -stream_loop is no anchor, since the demuxers ffmpeg picks for JPEG and TGA ignore it
// and decode the picture once.
QStringList decodeTo(const QString& path, int32_t format, int rounds = 1)
{
    QStringList args;
    if (rounds > 1)
        args << "-f" << "image2" << "-loop" << "1";
    args << "-i" << path;
    if (rounds > 1)
        args << "-frames:v" << QString::number(rounds);
    if (const QString name = ffmpegFormat(format); !name.isEmpty())
        args << "-pix_fmt" << name;
    return args << "-f" << "null" << "-";
}

void report(const char* what, double ours, double theirs)
{
    if (ours <= 0) {
        std::printf("%-30s the program's reader or writer failed\n", what);
        return;
    }
    if (theirs <= 0) {
        std::printf("%-30s %8.3f s   ffmpeg did not run\n", what, ours);
        return;
    }
    std::printf("%-30s %8.3f s   ffmpeg %8.3f s   ratio %.2f (aim >= 0.80)\n", what, ours, theirs, theirs / ours);
}

long statusKilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::atol(line.c_str() + prefix.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Names given on the command line (raw.avi, picture.tga, PNG, export, ...) pick the
    // measurements to run; none runs them all.
    const auto wanted = [&](const char* name) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], name) == 0)
                return true;
        return false;
    };
    std::string pattern = (fs::temp_directory_path() / "tarvok2-media-bench-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    // The caches keep their settings in a data folder of the run's own.
    ::setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
    const QString source = "testsrc2=s=1920x1080:r=30";
    const QString frames = QString::number(kVideoFrames);
    const bool made = make({"-f", "lavfi", "-i", source, "-frames:v", frames, "-c:v", "rawvideo", "-pix_fmt", "bgr24",
                          text(folder / "raw.avi")})
        && make({"-f", "lavfi", "-i", source, "-frames:v", frames, "-c:v", "mjpeg", "-q:v", "3", "-pix_fmt",
            "yuvj420p", text(folder / "mjpeg.avi")})
        && make({"-f", "lavfi", "-i", source, "-frames:v", frames, "-c:v", "libx264", "-pix_fmt", "yuv420p",
            text(folder / "h264.avi")})
        && make({"-f", "lavfi", "-i", QString("sine=frequency=1000:sample_rate=48000:duration=%1").arg(kWaveSeconds),
            "-ac", "2", "-c:a", "pcm_s16le", text(folder / "sound.wav")})
        && make({"-f", "lavfi", "-i", source, "-frames:v", "1", "-pix_fmt", "bgr24", text(folder / "picture.bmp")})
        && make({"-f", "lavfi", "-i", source, "-frames:v", "1", "-pix_fmt", "bgra", "-rle", "0", text(folder / "picture.tga")})
        && make({"-f", "lavfi", "-i", source, "-frames:v", "1", text(folder / "picture.png")})
        && make({"-f", "lavfi", "-i", source, "-frames:v", "1", "-q:v", "3", text(folder / "picture.jpg")})
        && make({"-f", "lavfi", "-i", source, "-frames:v", QString::number(kSequencePictures), "-start_number", "0",
            text(folder / "seq%03d.png")});
    if (!made) {
        std::fprintf(stderr, "bench_media_file: the ffmpeg command line (with libx264) is needed\n");
        std::error_code ec;
        fs::remove_all(folder, ec);
        return 1;
    }

    auto user = System::Config::acquireUserDocument();
    System::ServiceHolder<Media::ImageService> images;
    System::ServiceHolder<Plugin::InputService> input;
    std::printf("reading (%d frames of 1920x1080 video, %d s of 48 kHz stereo, each picture %d times)\n",
        kVideoFrames, kWaveSeconds, kPictureRounds);
    for (const char* name : {"raw.avi", "mjpeg.avi", "h264.avi"}) {
        if (!wanted(name))
            continue;
        const fs::path path = folder / name;
        int32_t format = 0;
        const double ours = seconds([&] {
            auto file = input->openInputFile(path.u16string(), Plugin::InputService::kVideo);
            if (!file)
                return false;
            for (int f = 0; f < kVideoFrames; ++f) {
                auto image = file->readVideo(f);
                if (!image)
                    return false;
                format = image->format();
            }
            return true;
        });
        report(name, ours, ffmpeg(decodeTo(text(path), format)));
        // MJPEG is decoded on the calling thread, H.264 on the decoder's frame threads (which
        // the fault guard covers); ffmpeg on one thread shows the decoder's own cost beside.
        if (std::strcmp(name, "raw.avi") != 0)
            report("  ffmpeg on one thread", ours, ffmpeg(QStringList{"-threads", "1"} + decodeTo(text(path), format)));
    }
    if (wanted("sound.wav")) {
        const fs::path path = folder / "sound.wav";
        const double ours = seconds([&] {
            auto file = input->openInputFile(path.u16string(), Plugin::InputService::kAudio);
            if (!file)
                return false;
            for (int s = 0; s < kWaveSeconds; ++s)
                if (!file->readAudio(s))
                    return false;
            return true;
        });
        report("sound.wav", ours, ffmpeg({"-i", text(path), "-f", "null", "-"}));
    }
    for (const char* name : {"picture.bmp", "picture.tga", "picture.png", "picture.jpg"}) {
        if (!wanted(name))
            continue;
        const fs::path path = folder / name;
        // A still picture is not kept open: each use opens and reads it.
        int32_t format = 0;
        const double ours = seconds([&] {
            for (int i = 0; i < kPictureRounds; ++i) {
                auto file = input->openInputFile(path.u16string(), Plugin::InputService::kVideo);
                auto image = file ? file->readVideo(0) : nullptr;
                if (!image)
                    return false;
                format = image->format();
            }
            return true;
        });
        report(name, ours, ffmpeg(decodeTo(text(path), format, kPictureRounds)));
        // ffmpeg decodes the rounds of a PNG or JPEG on several threads at once; the program
        // reads one picture when it is asked for.
        if (std::strcmp(name, "picture.png") == 0 || std::strcmp(name, "picture.jpg") == 0)
            report("  ffmpeg on one thread", ours,
                ffmpeg(QStringList{"-threads", "1"} + decodeTo(text(path), format, kPictureRounds)));
    }

    if (wanted("sequence.png")) {
        Cache::SceneHooks hooks;
        Cache::ImageCache cache(hooks);
        std::vector<std::u16string> files;
        for (int k = 0; k < kSequencePictures; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "seq%03d.png", k);
            files.push_back((folder / name).u16string());
        }
        int32_t format = 0;
        const double ours = seconds([&] {
            // As the image input asks while it draws picture k: that picture, and the next
            // ones read ahead.
            for (size_t k = 0; k < files.size(); ++k) {
                const size_t end = std::min(files.size(), k + 1 + Cache::ImageCache::kReadAheadMost);
                cache.readAhead(std::vector<std::u16string>(files.begin() + k + 1, files.begin() + end));
                cache.preloadImage(files[k]);
                auto image = cache.getImage(files[k]);
                if (!image)
                    return false;
                format = image->format();
            }
            return true;
        });
        const QStringList sequence{"-f", "image2", "-start_number", "0", "-i", text(folder / "seq%03d.png"), "-pix_fmt",
            ffmpegFormat(format), "-f", "null", "-"};
        std::printf("a sequence of %d numbered 1920x1080 PNG pictures\n", kSequencePictures);
        report("seq000.png ... (read ahead)", ours, ffmpeg(sequence));
        report("  ffmpeg on one thread", ours, ffmpeg(QStringList{"-threads", "1"} + sequence));
    }

    OutputTest::FakeSource frameSource;
    frameSource.width = 1920;
    frameSource.height = 1080;
    frameSource.constantImage = OutputTest::FakeSource::makeImage(3, 88, 1920, 1080);
    {
        std::ofstream raw(folder / "frame.raw", std::ios::binary);
        raw.write(reinterpret_cast<const char*>(frameSource.constantImage->row(0)),
            std::streamsize(frameSource.constantImage->pitch()) * 1080);
    }
    std::printf("writing (%d numbered 1920x1080 pictures through the numbered writer)\n", kPictureRounds);
    struct Writer {
        const char* name;
        const char* extension;
        QStringList codec;
    };
    for (const Writer& w : {Writer{"PNG", "png", {}}, Writer{"JPEG", "jpg", {"-q:v", "3"}}}) {
        if (!wanted(w.name))
            continue;
        const fs::path path = folder / (std::string("program.") + w.extension);
        const double ours = seconds([&] {
            Plugin::SequentialFileSaveFile job(OutputTest::sceneOf(kPictureRounds, 1920, 1080), path.u16string(),
                frameSource, false, 90);
            return job.prepare() && job.save() && job.getProgressDone() == kPictureRounds;
        });
        const QStringList input{"-f", "rawvideo", "-pix_fmt", "bgra", "-s", "1920x1080", "-stream_loop",
            QString::number(kPictureRounds - 1), "-i", text(folder / "frame.raw")};
        const QStringList output = w.codec
            + QStringList{"-f", "image2", text(folder / (QString("ffmpeg%02d.") + w.extension).toStdString())};
        report(w.name, ours, ffmpeg(input + output));
        report("  ffmpeg on one thread", ours, ffmpeg(input + QStringList{"-threads", "1"} + output));
    }

    // Peak resident size of the export above what the process held before it.
    if (!wanted("export")) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        return 0;
    }
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKilobytes("VmRSS");
    {
        Plugin::AviFileSaveFile job(OutputTest::sceneOf(kExportFrames, 1920, 1080),
            (folder / "export.avi").u16string(), frameSource, u"RGB24bit", u"PCM16bit");
        job.save();
    }
    const long peak = statusKilobytes("VmHWM");
    std::printf("%d-frame 1920x1080 AVI export: peak resident size %.1f MB above the %.1f MB before it "
                "(aim: under 200 MB)\n",
        kExportFrames, double(peak - before) / 1024.0, double(before) / 1024.0);

    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
