// Decoding speed of 1080p MJPEG and H.264 (with B-frames) AVI frames, in order, through
// the program's video decompressor, beside `ffmpeg -benchmark` decoding the same files in
// the same run (one thread and ffmpeg's default threads). Aim: at least 1.5 times real
// time for 30 fps. The files are made with the ffmpeg command line in a temporary folder.
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "media/FilePackets.h"
#include "media/VideoDecompressor.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 150; // five seconds at 30 fps

// Runs ffmpeg with an argument vector; its standard error when it succeeds.
bool runFfmpeg(const QStringList& args, QString* errorOutput = nullptr)
{
    QProcess process;
    process.start("ffmpeg", QStringList{"-nostdin", "-y"} + args);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (errorOutput)
        *errorOutput = QString::fromUtf8(process.readAllStandardError());
    return true;
}

// ffmpeg's own wall time for decoding every frame of the file (rtime of -benchmark).
double ffmpegSeconds(const std::string& file, const char* threads)
{
    QString output;
    if (!runFfmpeg({"-benchmark", "-threads", threads, "-i", QString::fromStdString(file), "-f", "null", "-"}, &output))
        return -1.0;
    auto match = QRegularExpression("rtime=([0-9.]+)s").match(output);
    return match.hasMatch() ? match.captured(1).toDouble() : -1.0;
}

double programSeconds(const std::string& file, uint32_t compression, uint16_t bits, int& decoded)
{
    MediaTest::FilePackets packets(file);
    std::string strf;
    {
        // The stream's format record, as the AVI reader hands it over.
        AVFormatContext* context = nullptr;
        if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0)
            return -1.0;
        avformat_find_stream_info(context, nullptr);
        const AVCodecParameters* par = context->streams[0]->codecpar;
        uint8_t header[40] = {};
        int32_t values[3] = {40, par->width, par->height};
        std::memcpy(header, values, sizeof(values));
        header[12] = 1;
        header[14] = uint8_t(par->bits_per_coded_sample);
        std::memcpy(header + 16, &par->codec_tag, 4);
        strf.assign(reinterpret_cast<const char*>(header), sizeof(header));
        if (par->extradata_size > 0)
            strf.append(reinterpret_cast<const char*>(par->extradata), size_t(par->extradata_size));
        avformat_close_input(&context);
    }
    Media::VideoDecompressor decoder(strf.data(), uint32_t(strf.size()));
    if (!decoder.open() || !decoder.begin(compression, bits))
        return -1.0;
    QElapsedTimer timer;
    timer.start();
    decoded = 0;
    for (int frame = 0; frame < packets.getFrameCount(); ++frame)
        decoded += decoder.decodeFrame(frame, packets) ? 1 : 0;
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main()
{
    fs::path folder = fs::temp_directory_path() / "tarvok2-decode-bench";
    fs::create_directories(folder);
    struct Stream {
        const char* name;
        QStringList codec;
    };
    const Stream streams[] = {
        {"mjpeg", {"-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj422p"}},
        {"h264", {"-c:v", "libx264", "-preset", "veryfast", "-bf", "2", "-g", "30", "-pix_fmt", "yuv420p"}},
    };
    QStringList encode = {"-v", "error", "-f", "lavfi", "-i", QString("testsrc2=size=1920x1080:rate=30:duration=%1").arg(kFrames / 30.0)};
    for (const Stream& s : streams)
        encode << QStringList{"-frames:v", QString::number(kFrames)} << s.codec
               << QString::fromStdString((folder / (std::string(s.name) + ".avi")).string());
    if (!runFfmpeg(encode)) {
        std::printf("the ffmpeg command line is needed (tools/setup installs it)\n");
        return 1;
    }
    std::printf("%d frames of 1920x1080 each; real time at 30 fps is %.2f s\n", kFrames, kFrames / 30.0);
    std::printf("%-6s %-28s %10s %8s %10s\n", "codec", "decoder", "seconds", "fps", "x realtime");
    for (const Stream& s : streams) {
        const std::string file = (folder / (std::string(s.name) + ".avi")).string();
        struct Row {
            const char* label;
            double seconds;
        };
        int decoded = 0;
        const uint32_t yuy2 = 'Y' | 'U' << 8 | 'Y' << 16 | '2' << 24;
        std::vector<Row> rows = {
            {"program, YUY2 output", programSeconds(file, yuy2, 16, decoded)},
            {"program, BGR24 output", programSeconds(file, 0, 24, decoded)},
            {"ffmpeg -threads 1", ffmpegSeconds(file, "1")},
            {"ffmpeg default threads", ffmpegSeconds(file, "0")},
        };
        for (const Row& r : rows) {
            if (r.seconds <= 0) {
                std::printf("%-6s %-28s %10s\n", s.name, r.label, "failed");
                continue;
            }
            std::printf("%-6s %-28s %10.3f %8.1f %10.2f\n", s.name, r.label, r.seconds, kFrames / r.seconds,
                (kFrames / 30.0) / r.seconds);
        }
        if (decoded != kFrames)
            std::printf("%-6s only %d of %d frames decoded\n", s.name, decoded, kFrames);
    }
    fs::remove_all(folder);
    return 0;
}
