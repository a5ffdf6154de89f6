// Writing an uncompressed 1080p AVI (BGR24 frames and 16-bit stereo PCM from frames held in
// memory) with the program's AVI writer, beside ffmpeg writing the same streams from raw
// input files in the same run (`-benchmark` rtime). Aim: at least 1.0 times ffmpeg's speed.
// The writer flushes its file to disk before the rename, so that an export that reports
// success survives a crash; ffmpeg does not. Its figure is shown both as ffmpeg reports it and
// with the same flush of its output timed after it, which is the same work as ours.
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugin/AviFileWriter.h"
#include "plugin/OutputTestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 150;

double ffmpegSeconds(const fs::path& video, const fs::path& audio, const fs::path& out)
{
    QProcess process;
    process.start("ffmpeg", {"-nostdin", "-y", "-benchmark", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", "1920x1080",
                                "-r", "30", "-i", QString::fromStdString(video.string()), "-f", "s16le", "-ar", "48000",
                                "-ac", "2", "-i", QString::fromStdString(audio.string()), "-c:v", "rawvideo", "-c:a",
                                "pcm_s16le", QString::fromStdString(out.string())});
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return -1.0;
    auto match = QRegularExpression("rtime=([0-9.]+)s").match(QString::fromUtf8(process.readAllStandardError()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1.0;
}

// The time to bring a finished file to disk, as the writer does before its rename.
double flushSeconds(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0)
        return 0.0;
    QElapsedTimer timer;
    timer.start();
    ::fdatasync(fd);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    ::close(fd);
    return seconds;
}

} // namespace

int main()
{
    const fs::path folder = fs::temp_directory_path() / "tarvok2-avi-write-bench";
    fs::create_directories(folder);
    OutputTest::FakeSource source;
    source.width = 1920;
    source.height = 1080;
    source.constantImage = OutputTest::FakeSource::makeImage(3, 88, 1920, 1080);

    // ffmpeg's input: the same picture and sound as raw files.
    {
        std::ofstream video(folder / "video.raw", std::ios::binary);
        std::string frame;
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x)
                frame.append(reinterpret_cast<const char*>(source.constantImage->row(y) + x * 4), 3);
        for (int i = 0; i < kFrames; ++i)
            video << frame;
        std::ofstream audio(folder / "audio.raw", std::ios::binary);
        for (int i = 0; i < kFrames; ++i) {
            auto raw = source.audio(i, kFrames - 1, 1);
            audio.write(reinterpret_cast<const char*>(raw->data.data()), raw->samples * raw->blockAlign);
        }
    }

    ::sync(); // the raw files' writeback must not slow the first run down
    // Each side twice, alternating; the better time of each counts.
    double program = 1e9, ffmpeg = 1e9, ffmpegFlushed = 1e9;
    for (int round = 0; round < 2; ++round) {
        // Both write a new file: replacing an old one adds the file system's cost of
        // dropping it, which differs between a rename and a truncation.
        fs::remove(folder / "program.avi");
        fs::remove(folder / "ffmpeg.avi");
        ::sync();
        QElapsedTimer timer;
        timer.start();
        Plugin::AviFileSaveFile job(OutputTest::sceneOf(kFrames, 1920, 1080), (folder / "program.avi").u16string(),
            source, u"RGB24bit", u"PCM16bit");
        job.save();
        program = std::min(program, double(timer.nsecsElapsed()) / 1e9);
        const double seconds = ffmpegSeconds(folder / "video.raw", folder / "audio.raw", folder / "ffmpeg.avi");
        if (seconds > 0) {
            ffmpeg = std::min(ffmpeg, seconds);
            ffmpegFlushed = std::min(ffmpegFlushed, seconds + flushSeconds(folder / "ffmpeg.avi"));
        } else {
            ffmpeg = -1.0;
        }
    }
    std::printf("%d frames of 1920x1080 BGR24 with 48 kHz stereo PCM16\n", kFrames);
    std::printf("%-24s %10.3f s %8.1f fps\n", "program AVI writer", program, kFrames / program);
    if (ffmpeg > 0) {
        std::printf("%-24s %10.3f s %8.1f fps\n", "ffmpeg from raw input", ffmpeg, kFrames / ffmpeg);
        std::printf("%-24s %10.3f s %8.1f fps\n", "ffmpeg, then flushed", ffmpegFlushed, kFrames / ffmpegFlushed);
        std::printf("speed ratio against ffmpeg without the flush: %.2f\n", ffmpeg / program);
        std::printf("speed ratio against ffmpeg with the flush (same work): %.2f (aim >= 1.0)\n",
            ffmpegFlushed / program);
    } else {
        std::printf("ffmpeg did not run (tools/setup installs it)\n");
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
