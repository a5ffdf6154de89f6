#pragma once
// A movie file with three sound tracks, made with ffmpeg where a test needs it: one second
// of 32 x 16 uncompressed pictures at 30 frames a second and three 48 kHz stereo 16-bit
// tracks, each a constant level: track 0 at 1/8, track 1 at 1/4, track 2 at 3/8 of full
// scale (exact in 16 bits), so the sound played tells which track was read.
#include <QProcess>
#include <QStringList>
#include <filesystem>

namespace TestSupport {

constexpr float kTrackLevels[3] = {0.125f, 0.25f, 0.375f};

inline bool writeThreeTrackAvi(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    QStringList args{"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=32x16:rate=30"};
    for (const char* level : {"0.125", "0.25", "0.375"})
        args << "-f" << "lavfi" << "-i" << QString("aevalsrc=%1|%1:s=48000").arg(level);
    args << "-map" << "0:v" << "-map" << "1:a" << "-map" << "2:a" << "-map" << "3:a" << "-t" << "1" << "-c:v"
         << "rawvideo" << "-pix_fmt" << "bgr24" << "-c:a" << "pcm_s16le" << QString::fromStdString(path.string());
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", args);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0
        && std::filesystem::exists(path);
}

} // namespace TestSupport
