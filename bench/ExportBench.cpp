// The program's own export of the standard composition (StandardComposition.h) as a user
// makes it: the File menu's writers started through the output service, with the
// read-ahead, the read-back and conversion, the writer and the file, in one run of the real
// program in automation mode. Beside each, ffmpeg writes the same file from the same inputs
// in the same run of this bench:
// - "AVIファイル出力" (RGB24, PCM 16-bit): ffmpeg's graph into rawvideo bgr24 and pcm_s16le in
//   an AVI (aim: 2x ffmpeg with its flush, 1.3x without);
// - "連番ファイル出力" (PNG with transparency): 300 numbered RGBA PNG files through ffmpeg's
//   image2 muxer (aim: 1.2x);
// - "PNGファイル出力": the cursor frame as one RGBA PNG file, ffmpeg making one frame.
// The render alone (300 frames rendered and read back in the working format, as bench_render
// measures it) runs first, so the export's rate can be read against it (aim: within 90 %).
//
// Each side runs twice, after a sync of what is waiting to go to the disk, and keeps its better
// time: ffmpeg's runs and the program's exports alike.
//
// The program brings every file it writes to the disk before it names it, so that an export
// that reports success survives a crash; ffmpeg does not. ffmpeg's time is shown as it ran
// and with the same flush of its files timed after it, which is the same work as ours. For
// the AVI file the disk alone is timed too: the same number of bytes written and flushed
// with nothing else to do, the floor of any export that flushes its file.
//
// The composition runs still and then moving (StandardComposition::runBoth); the aims are the
// moving run's: AVI 1.5x ffmpeg, 2x with its flush, 1.2x beside 4 busy loops; numbered PNG 1.2x.
//
// The machine's load average is printed at the start and the end. "--busy N" runs N busy
// loops for the whole run (ffmpeg's runs and ours alike), so that a run with and one without
// show what each side loses to a partly loaded machine.
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "MachineLoad.h"
#include "Resident.h"
#include "StandardComposition.h"
#include "app/Startup.h"
#include "edit/EditService.h"
#include "platform/os/LargePages.h"
#include "platform/ui/AutomationAnswers.h"
#include "platform/ui/MainThread.h"
#include "plugin/OutputService.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/Text.h"
#include "window/WindowService.h"

using namespace StandardComposition;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One export through the program.
struct Export {
    const char* label;
    std::u16string writer;
    fs::path target;    // the path the save dialog answers
    int frames;         // how many the export writes
    double seconds = 0; // from the menu's start to the export's end
    double residentAt30 = 0, residentAt300 = 0;
    double lastFrameAt = 0; // seconds from the start until the writer reported its last frame
    bool ended = false;
    int round = 0; // each export runs twice, as ffmpeg does, and keeps its better time
};

// What an export wrote, gone before its next round: the file, or the numbered files' folder's
// contents.
void removeWritten(const Export& run)
{
    std::error_code ec;
    if (run.frames > 1 && run.target.extension() == ".png") {
        for (const auto& entry : fs::directory_iterator(run.target.parent_path(), ec))
            fs::remove(entry.path(), ec);
        return;
    }
    fs::remove(run.target, ec);
}

class Bench {
public:
    explicit Bench(std::vector<Export>& exports) : exports(exports) {}

    // The render alone first, then each export in turn; the window closes after the last.
    void start()
    {
        auto& video = Render::RenderService::get()->videoWorker();
        renderStart = Clock::now();
        for (int f = 0; f < kFrames; ++f)
            video.requestTask(Render::kOneOffTask, f, [this](int32_t frame, Media::RenderBuffer& target, Anchor::AnchorList&) {
                auto image = Render::RenderVideoWorker::readBack(target);
                if (!image || image->width() != kWidth)
                    failed = true;
                if (frame == kFrames - 1) {
                    renderSeconds = secondsSince(renderStart);
                    Platform::postToMainThread([this] { next(); });
                }
            });
    }

    double renderSeconds = 0;
    bool failed = false;

private:
    void next()
    {
        if (current >= exports.size()) {
            Window::WindowService::get()->close();
            return;
        }
        Export& run = exports[current];
        auto* output = Plugin::OutputService::get();
        const int32_t index = output->findPlugin(run.writer);
        // Both sides start with nothing waiting to go to the disk (ffmpeg's runs likewise).
        ::sync();
        roundLastFrameAt = 0;
        exportStart = Clock::now();
        if (index >= 0)
            output->outputFile(index);
        if (!output->isExporting()) { // it did not start: it stays not ended
            ++current;
            Platform::postToMainThread([this] { next(); });
            return;
        }
        // The progress is the writer's frames done; it is read where the main thread reads it.
        poll.setInterval(1);
        QObject::disconnect(&poll, nullptr, nullptr, nullptr);
        QObject::connect(&poll, &QTimer::timeout, [this, &run, output] {
            if (output->isExporting()) {
                const Plugin::OutputFile* job = output->getJob();
                const int32_t done = job ? job->getProgressDone() : 0;
                if (done >= 30 && run.residentAt30 == 0)
                    run.residentAt30 = BenchMemory::residentMegabytes();
                if (done >= kFrames - 1 && run.residentAt300 == 0)
                    run.residentAt300 = BenchMemory::residentMegabytes();
                if (done >= run.frames && roundLastFrameAt == 0)
                    roundLastFrameAt = secondsSince(exportStart);
                return;
            }
            const double seconds = secondsSince(exportStart);
            if (!run.ended || seconds < run.seconds) {
                run.seconds = seconds;
                run.lastFrameAt = roundLastFrameAt;
            }
            run.ended = true;
            poll.stop();
            if (++run.round < 2)
                removeWritten(run);
            else
                ++current;
            Platform::postToMainThread([this] { next(); });
        });
        poll.start();
    }

    std::vector<Export>& exports;
    size_t current = 0;
    Clock::time_point renderStart, exportStart;
    double roundLastFrameAt = 0;
    QTimer poll;
};

// fdatasync of each file, then of their folder: what the program does before naming a file.
double flushSeconds(const std::vector<fs::path>& files)
{
    const auto start = Clock::now();
    for (const fs::path& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::close(fd);
    }
    if (!files.empty())
        if (const int fd = ::open(files.front().parent_path().c_str(), O_RDONLY | O_DIRECTORY); fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    return secondsSince(start);
}

std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    return files;
}

struct FfmpegTime {
    double seconds = 0; // as ffmpeg ran
    double flushed = 0; // with the flush after it
    uintmax_t bytes = 0; // of the files it wrote
};

uintmax_t bytesIn(const std::vector<fs::path>& files)
{
    uintmax_t total = 0;
    std::error_code ec;
    for (const fs::path& file : files)
        total += fs::file_size(file, ec);
    return total;
}

// ffmpeg twice, the better time; the output folder emptied before each run, as ours is new.
FfmpegTime ffmpegAnchor(const QStringList& args, const fs::path& folder)
{
    FfmpegTime best{1e9, 1e9};
    for (int round = 0; round < 2; ++round) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        ::sync();
        const double seconds = ffmpegSeconds(args);
        if (seconds <= 0)
            return {};
        const std::vector<fs::path> files = filesIn(folder);
        best.bytes = bytesIn(files);
        const double flush = flushSeconds(files);
        best.seconds = std::min(best.seconds, seconds);
        best.flushed = std::min(best.flushed, seconds + flush);
    }
    fs::remove_all(folder);
    return best;
}

// The disk alone: as many bytes as the program's AVI file written past the page cache in
// 8 MiB blocks from one thread, then flushed, as the program's file goes (no render, no
// conversion); the better of two runs. No export that names a file only once it is on the
// disk can be faster than this on the machine.
double diskSeconds(const fs::path& file, uintmax_t bytes)
{
    constexpr size_t kBlock = size_t(8) << 20;
    // On large pages, as the program's own blocks are: from small pages the device takes each
    // block in many short pieces, and is slower for it.
    void* memory = bytes == 0 ? nullptr : Platform::LargePages::allocate(kBlock);
    if (!memory)
        return 0;
    // Bytes that do not repeat, so that nothing on the way can store them shorter.
    auto* words = static_cast<uint64_t*>(memory);
    uint64_t state = 0x9e3779b97f4a7c15u;
    for (size_t i = 0; i < kBlock / 8; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        words[i] = state;
    }
    double best = 0;
    for (int round = 0; round < 2; ++round) {
        ::sync();
        const auto start = Clock::now();
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_DIRECT, 0644);
        if (fd < 0) // a file system that takes no direct writes
            fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool written = fd >= 0;
        for (uintmax_t done = 0; written && done < bytes;) {
            // Whole pages, as direct writes take them: at most a page more than the file.
            const size_t size = size_t(std::min<uintmax_t>(kBlock, (bytes - done + 4095) / 4096 * 4096));
            written = ::write(fd, memory, size) == ssize_t(size);
            done += size;
        }
        written = written && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        const double seconds = secondsSince(start);
        ::unlink(file.c_str());
        if (!written) {
            best = 0;
            break;
        }
        best = round == 0 ? seconds : std::min(best, seconds);
    }
    std::free(memory);
    return best;
}

void printRow(const char* what, int frames, double seconds)
{
    std::printf("  %-44s %8.3f s %8.1f frames/s\n", what, seconds, seconds > 0 ? frames / seconds : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (const int both = runBoth(argc, argv); both >= 0)
        return both;
    const Motion motion = motionArgument(argc, argv);
    // Before any thread of ours starts: the loops are forked children.
    const BenchLoad::BusyLoops busy(BenchLoad::busyArgument(argc, argv));
    const double loadAtStart = BenchLoad::loadAverage();
    const fs::path folder = makeFolder();
    Inputs inputs;
    if (!prepareRun(folder, inputs, "bench_export", 1, motion))
        return 1;

    const fs::path ffmpegFolder = folder / "ffmpeg";
    const QStringList silence{"-f", "lavfi", "-t", "10", "-i", "anullsrc=r=48000:cl=stereo"};
    const FfmpegTime aviAnchor = ffmpegAnchor(graphArguments(inputs, "bgr24", silence, 1, motion)
            + QStringList{"-map", "2:a", "-c:v", "rawvideo", "-c:a", "pcm_s16le", pathText(ffmpegFolder / "o.avi")},
        ffmpegFolder);
    const FfmpegTime numberedAnchor = ffmpegAnchor(
        graphArguments(inputs, "rgba", {}, 1, motion) + QStringList{"-c:v", "png", "-f", "image2", pathText(ffmpegFolder / "shot%03d.png")},
        ffmpegFolder);
    QStringList oneFrame = graphArguments(inputs, "rgba", {}, 1, motion);
    oneFrame[oneFrame.indexOf("-frames:v") + 1] = "1";
    const FfmpegTime pngAnchor = ffmpegAnchor(oneFrame + QStringList{"-c:v", "png", pathText(ffmpegFolder / "still.png")},
        ffmpegFolder);

    fs::create_directories(folder / "numbered");
    std::vector<Export> exports{
        {"AVI, RGB24 and PCM 16-bit", u"AVIファイル出力", folder / "export.avi", kFrames},
        {"numbered PNG files with transparency", u"連番ファイル出力", folder / "numbered" / "shot.png", kFrames},
        {"one PNG file (the cursor frame)", u"PNGファイル出力", folder / "still.png", 1},
    };
    // Each writer's save dialog answers its target, once for each of its two rounds.
    std::string answers = "[";
    for (const Export& e : exports)
        for (int round = 0; round < 2; ++round)
            answers += std::string(answers.size() > 1 ? "," : "") + "{\"dialog\":\"" + System::WideToUtf8(e.writer)
                + "\",\"path\":\"" + e.target.string() + "\"}";
    Platform::AutomationAnswers::instance().parse(answers + "]");
    Edit::EditService::setArguments({u"tarvok2", System::Utf8ToWide(inputs.project.string())});
    Bench bench(exports);
    int qtArgc = 1;
    const int code = App::runApplication(qtArgc, argv, [&bench] { bench.start(); });
    std::error_code ec;
    const uintmax_t writtenBytes[] = {fs::file_size(exports[0].target, ec),
        bytesIn(filesIn(exports[1].target.parent_path())), fs::file_size(exports[2].target, ec)};
    // A file that is not there (its export did not run) has no disk time to compare with.
    const bool aviWritten = writtenBytes[0] != static_cast<uintmax_t>(-1);
    const double disk = aviWritten ? diskSeconds(folder / "disk.bin", writtenBytes[0]) : 0;
    fs::remove_all(folder, ec);
    if (code != 0 || bench.failed || bench.renderSeconds <= 0
        || !std::all_of(exports.begin(), exports.end(), [](const Export& e) { return e.ended; })) {
        std::fprintf(stderr, "bench_export: the run failed (exit %d, render %s, exports ended:%s%s%s)\n", code,
            bench.failed || bench.renderSeconds <= 0 ? "failed" : "done", exports[0].ended ? " AVI" : "",
            exports[1].ended ? " numbered" : "", exports[2].ended ? " PNG" : "");
        return 1;
    }

    const double renderRate = kFrames / bench.renderSeconds;
    std::printf("standard composition %dx%d, %d frames, %s\n", kWidth, kHeight, kFrames, motionName(motion));
    std::printf("load average (1 min): %.2f at the start, %.2f at the end; %zu busy loops of the bench's own\n",
        loadAtStart, BenchLoad::loadAverage(), busy.count());
    printRow("render alone, working format read back", kFrames, bench.renderSeconds);
    const FfmpegTime anchors[] = {aviAnchor, numberedAnchor, pngAnchor};
    // Aims against ffmpeg as it ran, and against ffmpeg with its flush.
    const double aims[] = {motion == Motion::Moving ? 1.5 : 1.3, 1.2, 1.0};
    const double flushedAims[] = {2.0, 1.2, 1.0};
    for (size_t i = 0; i < exports.size(); ++i) {
        const Export& e = exports[i];
        std::printf("%s (%.1f MB", e.label, double(writtenBytes[i]) / 1e6);
        if (anchors[i].bytes > 0)
            std::printf("; ffmpeg's %.1f MB", double(anchors[i].bytes) / 1e6);
        std::printf(")\n");
        printRow("program's export", e.frames, e.seconds);
        if (anchors[i].seconds <= 0) {
            std::printf("  ffmpeg did not run (tools/setup installs it)\n");
            continue;
        }
        printRow("ffmpeg", e.frames, anchors[i].seconds);
        printRow("ffmpeg, then its files flushed (same work)", e.frames, anchors[i].flushed);
        std::printf("  ratio: %.2fx ffmpeg (aim >= %.1fx), %.2fx ffmpeg with the flush (aim >= %.1fx)\n",
            anchors[i].seconds / e.seconds, aims[i], anchors[i].flushed / e.seconds, flushedAims[i]);
        if (i == 0 && e.lastFrameAt > 0) { // one file of every frame: its flush comes at the end
            std::printf("  of which the file's end, brought to the disk and named after the last frame: %.3f s\n",
                e.seconds - e.lastFrameAt);
            std::printf("  until the last frame: %.1f frames/s, %.2fx ffmpeg\n", e.frames / e.lastFrameAt,
                anchors[i].seconds / e.lastFrameAt);
        }
        if (i == 0 && disk > 0) {
            printRow("the disk alone: as many bytes, flushed", e.frames, disk);
            std::printf("  the disk alone takes %.0f %% of the program's export time\n", 100.0 * disk / e.seconds);
        }
        if (e.frames == kFrames) {
            std::printf("  export rate / render-alone rate: %.0f %% (aim >= 90 %%)\n",
                100.0 * (e.frames / e.seconds) / renderRate);
            std::printf("  resident size: %.1f MB after frame 30, %.1f MB after frame 300\n", e.residentAt30,
                e.residentAt300);
        }
    }
    return 0;
}
