// tarvok2-render PROJECT.tvp2 OUTDIR [--frames A-B] [--audio] [--play]...
//
// A test tool: the program starts as usual in automation mode (offscreen, with the data
// folder of the tarvok2 beside it), opens the project as its command line would, and then
//   - renders frames A..B (default: all) of the current scene as one-off requests into
//     OUTDIR/frame_000123.png (16-bit RGBA, straight alpha);
//   - with --audio, writes their sound into OUTDIR/audio.wav (32-bit float, stereo, at the
//     scene's audio rate);
//   - with --play, plays instead from frame A until playback stops and prints
//     "play: shown=S dropped=D seconds=T last=L not-shown=A..B" (the first and last frame not
//     shown, -1..-1 when all were); --play given n times plays n times, one
//     playback after the other.
// It then closes the main window, so shutdown runs as it does for the program. A project
// that does not open ends it with exit code 1 and the reason on stderr.
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "edit/EditService.h"
#include "media/AudioBuffer.h"
#include "media/HalfFloat.h"
#include "media/ImageBuffer.h"
#include "platform/ui/MainThread.h"
#include "render/MoviePlayer.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/EventService.h"
#include "system/Log.h"
#include "system/Text.h"
#include "window/WindowService.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPlace = "tarvok2-render";

struct Options {
    std::string project;
    fs::path outDir;
    int32_t first = 0;
    int32_t last = -1; // -1: the scene's last frame
    bool audio = false;
    int plays = 0;
};

bool parseRange(const std::string& text, Options& options)
{
    const size_t dash = text.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 >= text.size())
        return false;
    try {
        size_t used = 0;
        options.first = std::stoi(text.substr(0, dash), &used);
        if (used != dash)
            return false;
        options.last = std::stoi(text.substr(dash + 1), &used);
        if (used != text.size() - dash - 1)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    return options.first >= 0 && options.last >= options.first;
}

bool parse(int argc, char** argv, Options& options)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--frames" && i + 1 < argc) {
            if (!parseRange(argv[++i], options))
                return false;
        } else if (a == "--audio") {
            options.audio = true;
        } else if (a == "--play") {
            ++options.plays;
        } else if (a.rfind("--", 0) == 0) {
            return false;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2)
        return false;
    options.project = positional[0];
    options.outDir = positional[1];
    return true;
}

// The working format (half floats, premultiplied) as 16-bit straight RGBA.
void writePng(const Media::ImageBuffer& image, const fs::path& path)
{
    const int width = image.width();
    const int height = image.height();
    QImage out(width, height, QImage::Format_RGBA64);
    // Qt gives an empty picture when it cannot have the memory (a large frame under a limit).
    if (out.isNull())
        throw std::runtime_error("no memory for a picture of " + std::to_string(width) + " x "
            + std::to_string(height) + " to write " + path.string());
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const uint16_t*>(image.data() + size_t(y) * size_t(image.pitch()));
        auto* row = reinterpret_cast<uint16_t*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            float c[4];
            for (int k = 0; k < 4; ++k)
                c[k] = Media::HalfFloat::toFloat(in[4 * x + k]);
            const float a = std::clamp(c[3], 0.0f, 1.0f);
            for (int k = 0; k < 3; ++k)
                c[k] = a > 0 ? std::clamp(c[k] / a, 0.0f, 1.0f) : 0.0f;
            c[3] = a;
            for (int k = 0; k < 4; ++k)
                row[4 * x + k] = uint16_t(std::lround(c[k] * 65535.0f));
        }
    }
    if (!out.save(QString::fromStdString(path.string()), "PNG"))
        throw std::runtime_error("cannot write " + path.string());
}

void put32(std::ofstream& out, uint32_t v)
{
    const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    out.write(reinterpret_cast<const char*>(b), 4);
}

void put16(std::ofstream& out, uint16_t v)
{
    const unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    out.write(reinterpret_cast<const char*>(b), 2);
}

// IEEE float WAV (format 3) with the fact chunk that non-PCM data carries.
void writeWav(const fs::path& path, const std::vector<float>& interleaved, uint32_t rate)
{
    std::ofstream out(path, std::ios::binary);
    const uint32_t frames = uint32_t(interleaved.size() / 2);
    const uint32_t dataBytes = uint32_t(interleaved.size() * sizeof(float));
    out.write("RIFF", 4);
    put32(out, 4 + (8 + 16) + (8 + 4) + (8 + dataBytes));
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    put32(out, 16);
    put16(out, 3);
    put16(out, 2);
    put32(out, rate);
    put32(out, rate * 8);
    put16(out, 8);
    put16(out, 32);
    out.write("fact", 4);
    put32(out, 4);
    put32(out, frames);
    out.write("data", 4);
    put32(out, dataBytes);
    out.write(reinterpret_cast<const char*>(interleaved.data()), std::streamsize(dataBytes));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

class Driver {
public:
    explicit Driver(Options options) : options(std::move(options)) {}

    // On the main thread once start-up has finished.
    void start()
    {
        Edit::EditService* edit = Edit::EditService::get();
        if (!edit || edit->getProject().path.empty()) {
            std::fprintf(stderr, "%s: the project did not open: %s\n", kPlace, options.project.c_str());
            throw std::runtime_error("the project did not open.");
        }
        Edit::SceneRef scene = edit->getCurrentScene();
        first = options.first;
        last = options.last < 0 ? scene->lastFrame : options.last;
        audioRate = uint32_t(std::max(scene->audioRate, 0));
        if (options.plays > 0)
            startPlay(*edit);
        else
            startRender();
    }

private:
    // Counts a request down when its completion is destroyed: after it ran, or when the
    // worker dropped it unrun, so a request never keeps the run waiting.
    // A request whose completion never ran (its render failed, see the log) fails the run.
    struct Ticket {
        Ticket(Driver* driver, const char* what, int32_t frame) : driver(driver), what(what), frame(frame) {}
        ~Ticket()
        {
            if (!done) {
                System::Log::error(kPlace, "%s of frame [%d] not rendered.", what, frame);
                std::fprintf(stderr, "%s: frame %d not rendered (%s)\n", kPlace, frame, what);
                driver->failed = true;
            }
            driver->finishOne();
        }
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        Driver* driver;
        const char* what;
        int32_t frame;
        bool done = false;
    };

    void startRender()
    {
        const int32_t count = last - first + 1;
        if (count <= 0) {
            close();
            return;
        }
        pending = count * (options.audio ? 2 : 1);
        sound.resize(size_t(count));
        auto& render = *Render::RenderService::get();
        for (int32_t f = first; f <= last; ++f) {
            auto ticket = std::make_shared<Ticket>(this, "the picture", f);
            render.videoWorker().requestTask(Render::kOneOffTask, f,
                [this, ticket](int32_t frame, Media::RenderBuffer& target, Anchor::AnchorList&) {
                    ticket->done = true;
                    saveFrame(frame, target);
                });
            if (!options.audio)
                continue;
            auto audioTicket = std::make_shared<Ticket>(this, "the sound", f);
            render.audioWorker().requestTask(Render::kOneOffTask, f,
                [this, audioTicket](int32_t frame, Media::AudioBuffer& buffer) {
                    audioTicket->done = true;
                    keepSound(frame, buffer);
                });
        }
    }

    void saveFrame(int32_t frame, Media::RenderBuffer& target)
    {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", frame);
        try {
            auto image = Render::RenderVideoWorker::readBack(target);
            if (!image)
                throw std::runtime_error("the frame has no picture");
            writePng(*image, options.outDir / name);
        } catch (const std::exception& e) {
            System::Log::error(kPlace, "frame [%d] not written. %s", frame, e.what());
            std::fprintf(stderr, "%s: frame %d not written: %s\n", kPlace, frame, e.what());
            failed = true;
        }
    }

    void keepSound(int32_t frame, const Media::AudioBuffer& buffer)
    {
        const int32_t n = std::max(buffer.getSamples(), 0);
        std::vector<float> samples(size_t(n) * 2);
        if (n > 0) {
            const float* left = buffer.getChannel(0);
            const float* right = buffer.getChannel(buffer.getChannels() > 1 ? 1 : 0);
            for (int32_t i = 0; i < n; ++i) {
                samples[size_t(2 * i)] = left[i];
                samples[size_t(2 * i + 1)] = right[i];
            }
        }
        std::lock_guard lock(soundMutex);
        sound[size_t(frame - first)] = std::move(samples);
    }

    void finishOne()
    {
        if (--pending == 0)
            Platform::postToMainThread([this] { finishRender(); });
    }

    void finishRender()
    {
        if (options.audio) {
            std::vector<float> all;
            {
                std::lock_guard lock(soundMutex);
                for (const auto& part : sound)
                    all.insert(all.end(), part.begin(), part.end());
            }
            writeWav(options.outDir / "audio.wav", all, audioRate);
        }
        close();
    }

    void startPlay(Edit::EditService& edit)
    {
        auto* events = Event::EventService::get();
        events->addListener<Event::kPlaybackChanged>(this, [this](bool playing) {
            if (!playing)
                Platform::postToMainThread([this] { finishPlay(); });
        });
        edit.setCurrentFrame(first);
        // Play is pressed once the first frame has been drawn, as in the program's window,
        // where the opened project's frame is on the screen before a person can press it:
        // what opening costs (the first decode of each picture, the first use of each shader)
        // is not counted against the playback's third of a second of read-ahead.
        struct Press {
            explicit Press(Driver* driver) : driver(driver) {}
            ~Press()
            {
                Platform::postToMainThread([driver = driver] {
                    auto& player = Render::RenderService::get()->moviePlayer();
                    player.play(false);
                    if (!player.isPlaying())
                        driver->finishPlay();
                });
            }
            Driver* driver;
        };
        auto press = std::make_shared<Press>(this);
        Render::RenderService::get()->videoWorker().requestTask(Render::kOneOffTask, first,
            [press](int32_t, Media::RenderBuffer&, Anchor::AnchorList&) {});
    }

    void finishPlay()
    {
        Event::EventService::get()->removeListeners(this);
        const auto stats = Render::RenderService::get()->moviePlayer().getStatistics();
        const Edit::SceneRef scene = Edit::EditService::get()->getCurrentScene();
        std::printf("play: shown=%d dropped=%d seconds=%.3f last=%d not-shown=%d..%d\n", stats.shown, stats.dropped,
            stats.seconds, scene ? scene->playFrame.load() : -1, stats.firstDropped, stats.lastDropped);
        std::fflush(stdout);
        // The log says where each playback ended, so what a test reads there can be told apart
        // by playback (setting the first frame before a playback renders it once on its own).
        System::Log::info(kPlace, "playback %d ended", played + 1);
        if (++played < options.plays) {
            Edit::EditService* edit = Edit::EditService::get();
            startPlay(*edit);
            return;
        }
        close();
    }

    void close()
    {
        if (auto* window = Window::WindowService::get())
            window->close();
    }

    Options options;
    int32_t first = 0;
    int32_t last = -1;
    int played = 0;
    uint32_t audioRate = 0;
    std::atomic<int32_t> pending{0};
    std::mutex soundMutex;
    std::vector<std::vector<float>> sound;

public:
    std::atomic<bool> failed{false};
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s PROJECT.tvp2 OUTDIR [--frames A-B] [--audio] [--play]...\n", kPlace);
        return 2;
    }
    ::setenv("TARVOK2_AUTOMATION", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::error_code error;
    fs::create_directories(options.outDir, error);
    if (error) {
        std::fprintf(stderr, "%s: cannot make %s: %s\n", kPlace, options.outDir.c_str(), error.message().c_str());
        return 1;
    }
    // The project reaches the edit service as the program's command line would give it.
    Edit::EditService::setArguments({u"tarvok2", System::Utf8ToWide(options.project)});
    // What an editor run left for its next start (a recovery copy after a crash) is not ours.
    Edit::EditService::leaveRecoveryAlone();
    Driver driver(options);
    // Qt takes its own options from the arguments; ours are not among them.
    int qtArgc = 1;
    const int code = App::runApplication(qtArgc, argv, [&driver] { driver.start(); });
    if (code == 0 && driver.failed)
        return 1;
    return code;
}
