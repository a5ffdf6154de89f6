#pragma once
// The standard composition the render and export benches share (1920 x 1080, 30 fps, 300
// frames): a full-frame picture (ffmpeg testsrc2), an 800 x 600 picture (ffmpeg mandelbrot)
// with its top-left corner at pixel (200, 100) blurred by ぼかし 範囲 5, and "テスト Text"
// (Noto Sans CJK JP, 96, white) with its top-left corner at (100, 800); and ffmpeg's filter
// graph of the same composition, its anchor. ffmpeg decodes each picture once and loops it,
// as our image cache keeps the decoded ones. A size factor scales the whole composition (2:
// 3840 x 2160, the pictures, positions, blur and text twice as large).
//
// The composition comes still or moving. Still, every frame is the same and the still-frame
// rule draws the first one once; moving, the blurred picture crosses the frame (its X from
// 300 px left of its still place to 300 px right, 直線移動 over the 300 frames), so every frame
// is drawn, as a video's are. A bench that uses it runs itself once for each (runBoth) and
// prints both, the moving figure last.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/ProjectText.h"

namespace StandardComposition {

namespace fs = std::filesystem;

constexpr int kFrames = 300;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Runs the ffmpeg command line; false when it is missing or fails.
inline bool runFfmpeg(const QStringList& args)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + args);
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// The same, timed: seconds, or 0 when it fails.
inline double ffmpegSeconds(const QStringList& args)
{
    QElapsedTimer timer;
    timer.start();
    if (!runFfmpeg(args))
        return 0;
    return double(timer.nsecsElapsed()) / 1e9;
}

inline QString pathText(const fs::path& path) { return QString::fromStdString(path.string()); }

// A new private folder for one bench run.
inline fs::path makeFolder()
{
    std::string pattern = (fs::temp_directory_path() / "tarvok2-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

enum class Motion { Still, Moving };

inline const char* motionName(Motion motion) { return motion == Motion::Moving ? "moving" : "still"; }

// The blurred picture's X in pixels from the frame's left edge: at rest, and its travel either way
// when it moves (the size factor applies to both).
constexpr int kSmallLeft = 200;
constexpr int kTravel = 300;

// "--composition still|moving" among the arguments; runBoth passes it to each of its runs.
inline bool hasMotionArgument(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--composition") == 0)
            return true;
    return false;
}

inline Motion motionArgument(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--composition") == 0)
            return std::strcmp(argv[i + 1], "moving") == 0 ? Motion::Moving : Motion::Still;
    return Motion::Still;
}

// Without "--composition": the bench runs itself twice, on the still composition and then on the
// moving one, each run a process of its own (the program it holds starts once in a process),
// its figures printed under a heading; returns what main returns (0 when both ran). With it:
// -1, and main runs the one composition asked for.
inline int runBoth(int argc, char** argv)
{
    if (hasMotionArgument(argc, argv))
        return -1;
    int failed = 0;
    for (const Motion motion : {Motion::Still, Motion::Moving}) {
        std::printf("--- %s composition%s\n", motionName(motion),
            motion == Motion::Moving ? " (the blurred picture crosses the frame: every frame differs)"
                                     : " (the still-frame rule draws one frame)");
        std::fflush(stdout);
        std::vector<char*> args(argv, argv + argc);
        std::string flag = "--composition", name = motionName(motion);
        args.push_back(flag.data());
        args.push_back(name.data());
        args.push_back(nullptr);
        pid_t child = 0;
        int status = 0;
        if (::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, args.data(), environ) != 0
            || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("  the %s run failed\n", motionName(motion));
            failed = 1;
        }
        std::fflush(stdout);
    }
    return failed;
}

struct Inputs {
    fs::path full;    // the full-frame picture
    fs::path small;   // the 800 x 600 one
    fs::path project; // the composition as a project file
};

// The two pictures made by ffmpeg and the project drawing them; false when ffmpeg is missing.
inline bool makeInputs(const fs::path& folder, Inputs& inputs, int factor = 1, Motion motion = Motion::Still)
{
    const int width = kWidth * factor, height = kHeight * factor;
    inputs.full = folder / "full.png";
    inputs.small = folder / "mandelbrot.png";
    inputs.project = folder / "standard.tvp2";
    if (!runFfmpeg({"-f", "lavfi", "-i", QString("testsrc2=s=%1x%2").arg(width).arg(height), "-frames:v", "1",
            pathText(inputs.full)})
        || !runFfmpeg({"-f", "lavfi", "-i", QString("mandelbrot=s=%1x%2").arg(800 * factor).arg(600 * factor),
            "-frames:v", "1", pathText(inputs.small)}))
        return false;
    // An object's position is its centre from the frame's centre; the text's alignment
    // 左寄せ[上] puts its top-left corner there.
    const int smallX = (kSmallLeft + 400) * factor - width / 2;
    const std::string smallXItem = motion == Motion::Moving
        ? std::to_string(smallX - kTravel * factor) + "," + std::to_string(smallX + kTravel * factor) + ",直線移動,0"
        : std::to_string(smallX);
    std::ofstream(inputs.project) << TestSupport::sceneHeader(width, height)
            + TestSupport::object(0, 0, 0, kFrames - 1, {"画像ファイル\nファイル=" + inputs.full.string(), "標準描画"})
            + TestSupport::object(1, 1, 0, kFrames - 1,
                {"画像ファイル\nファイル=" + inputs.small.string(), "ぼかし\n範囲=" + std::to_string(5 * factor),
                    "標準描画\nX=" + smallXItem
                        + "\nY=" + std::to_string((100 + 300) * factor - height / 2)})
            + TestSupport::object(2, 2, 0, kFrames - 1,
                {"テキスト\nサイズ=" + std::to_string(96 * factor)
                        + ".00\nフォント=Noto Sans CJK JP\n文字色=ffffff\n文字揃え=左寄せ[上]\nテキスト=テスト Text",
                    "標準描画\nX=" + std::to_string(100 * factor - width / 2)
                        + "\nY=" + std::to_string(800 * factor - height / 2)});
    return true;
}

// A run of the program in this process: its data folder in the bench's folder, automation
// mode, offscreen; and the inputs. False, said on stderr and the folder removed, when ffmpeg
// is missing.
inline bool prepareRun(const fs::path& folder, Inputs& inputs, const char* bench, int factor = 1,
    Motion motion = Motion::Still)
{
    ::setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
    ::setenv("TARVOK2_AUTOMATION", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (makeInputs(folder, inputs, factor, motion))
        return true;
    std::fprintf(stderr, "%s: the ffmpeg command line is needed (tools/setup installs it)\n", bench);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return false;
}

// ffmpeg's arguments that read the two pictures (and the inputs given after them, from
// input 2 on) and draw the composition as the video stream [out] in the pixel format
// (e.g. rgba64le, bgr24, rgba), 300 frames; the outputs follow. Moving, the overlay's X is
// worked out for each frame, as ours moves.
inline QStringList graphArguments(const Inputs& inputs, const QString& pixelFormat, const QStringList& moreInputs = {},
    int factor = 1, Motion motion = Motion::Still)
{
    const QString loop = QString("loop=loop=%1:size=1,setpts=N/30/TB").arg(kFrames - 1);
    const QString graph = QString("[0:v]%1[bg];[1:v]%1,boxblur=%3:1[fg];[bg][fg]overlay=x=%4:y=%5:format=rgb,"
                                  "drawtext=font='Noto Sans CJK JP':text='テスト Text':fontsize=%6:fontcolor=white:"
                                  "x=%7:y=%8,format=%2[out]")
                              .arg(loop, pixelFormat)
                              .arg(5 * factor)
                              .arg(motion == Motion::Moving
                                      ? QString("'%1+%2*n/%3':eval=frame")
                                            .arg((kSmallLeft - kTravel) * factor)
                                            .arg(2 * kTravel * factor)
                                            .arg(kFrames - 1)
                                      : QString::number(kSmallLeft * factor))
                              .arg(100 * factor)
                              .arg(96 * factor)
                              .arg(100 * factor)
                              .arg(800 * factor);
    return QStringList{"-i", pathText(inputs.full), "-i", pathText(inputs.small)} + moreInputs
        + QStringList{"-filter_complex", graph, "-map", "[out]", "-frames:v", QString::number(kFrames), "-fps_mode",
            "passthrough"};
}

} // namespace StandardComposition
