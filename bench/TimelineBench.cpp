// The timeline pane of the real program at 1920 x 1080 with 1,000 named objects in view,
// 100 of them sounds showing their waveforms: a full repaint, the same with 10,000 objects
// of which 1,000 are in view, one row, and a wheel or zoom step to the finished back
// buffer; beside a plain QPainter loop that draws the same bars and names into an image of
// the same size, measured in the same run.
//
// Budgets on this machine (lavapipe): full repaint median under 12 ms, with 10,000 objects
// within 1.2 times of it, one row under 0.5 ms, a wheel or zoom step under 16 ms.
#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/ProjectText.h"
#include "app/Startup.h"
#include "component/EditComponent.h"
#include "component/EditLayerObjectControl.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "platform/ui/InputMessage.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/TopWindow.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kRows = 34, kPerRow = 30, kLength = 55; // 1,020 objects in view at zoom 10000

double medianMs(int rounds, const std::function<void(int)>& f)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f(i);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char* what, double ours, const char* anchorName, double anchor, const char* budget)
{
    std::printf("%-40s %8.2f ms   %-30s %8.2f ms   ratio %.2f   (%s)\n", what, ours, anchorName, anchor,
        anchor > 0 ? ours / anchor : 0.0, budget);
}

void writeSine(const fs::path& path)
{
    const int rate = 48000, samples = rate * 20;
    std::string data = "RIFF";
    auto u16 = [&](uint16_t v) { data.push_back(char(v & 0xff)); data.push_back(char(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xffff)); u16(uint16_t(v >> 16)); };
    u32(36 + uint32_t(samples) * 4);
    data += "WAVEfmt ";
    u32(16), u16(1), u16(2), u32(rate), u32(rate * 4), u16(4), u16(16);
    data += "data";
    u32(uint32_t(samples) * 4);
    for (int i = 0; i < samples; ++i) {
        const auto v = uint16_t(int16_t(std::lround(16383.0 * std::sin(2.0 * M_PI * 440.0 * i / rate))));
        u16(v), u16(v);
    }
    std::ofstream(path, std::ios::binary) << data;
}

// Named pictures fill the rows; every tenth object is the sound.
std::string project(const fs::path& folder, int beyondView)
{
    std::string text = TestSupport::sceneHeader(1920, 1080);
    int index = 0;
    for (int row = 0; row < kRows; ++row)
        for (int i = 0; i < kPerRow + beyondView; ++i) {
            // Objects past the row's view start beyond the visible frames.
            const int start = i < kPerRow ? i * (kLength + 5) : 4000 + (i - kPerRow) * (kLength + 5);
            const std::string input = index % 10 == 0
                ? "音声ファイル\nファイル=" + (folder / "sine.wav").string()
                : "画像ファイル\nファイル=" + (folder / ("picture_" + std::to_string(index) + ".png")).string();
            text += TestSupport::object(index, row, start, start + kLength - 1,
                {input, index % 10 == 0 ? "音声再生" : "標準描画"});
            ++index;
        }
    return text;
}

// The same bars and names with QPainter alone.
double plainLoop()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QFont font("Noto Sans CJK JP");
    font.setPixelSize(12);
    return medianMs(30, [&](int) {
        QPainter p(&image);
        p.fillRect(image.rect(), QColor(0x24, 0x24, 0x24));
        p.setFont(font);
        for (int row = 0; row < kRows; ++row)
            for (int i = 0; i < kPerRow; ++i) {
                const int x0 = 110 + i * (kLength + 5), y = 32 + row * 30;
                const QRect bar(x0, y + 6, kLength, 24);
                QLinearGradient g(bar.topLeft(), bar.topRight());
                g.setColorAt(0, QColor(0x3b, 0x6f, 0xa8));
                g.setColorAt(1, QColor(0x2a, 0x4f, 0x7a));
                p.fillRect(bar, g);
                p.setPen(Qt::white);
                p.drawText(QRect(x0 + 4, y + 9, kLength - 4, 20), Qt::TextSingleLine,
                    QString("picture_%1.png").arg(row * kPerRow + i));
            }
        p.end();
    });
}

struct Result {
    double full = 0, row = 0, wheel = 0, zoom = 0;
};

// Runs the program on the project and measures the pane.
Result measure(const fs::path& path)
{
    Result r;
    Edit::EditService::setArguments({u"tarvok2", System::Utf8ToWide(path.string())});
    App::runProgram([&] {
        struct CloseAfter {
            ~CloseAfter() { Platform::postToMainThread([] { Window::WindowService::get()->close(); }); }
        } closeAfter;
        auto& window = *Window::WindowService::get();
        auto& pane = *System::Singleton<Component::EditComponent>::get();
        // The pane alone fills the window. Otherwise it shares its area with the other panes
        // in a layout that differs from one run of the program to the next in this process,
        // so the two projects were drawn at different sizes (1204 x 572 and 1316 x 700).
        for (const auto* entry : window.registeredClients())
            if (entry->client && entry->client != &pane)
                entry->client->hide = 1;
        pane.left = pane.top = 0;
        pane.right = pane.bottom = 1;
        window.mainWindowHandle()->widget()->resize(kWidth, kHeight + window.footerHeight);
        window.resizeToClient();
        window.updateLayout();
        // The sound's waveform is read in the background; the paints measured show it.
        const auto sound = Edit::EditService::get()->getCurrentScene()->getLayerEntry(0).objects.front();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!sound->effects.front()->getWaveform() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!sound->effects.front()->getWaveform())
            std::fprintf(stderr, "bench_timeline: the waveform was not read; the paints show none\n");
        QCoreApplication::processEvents();
        r.full = medianMs(30, [&](int) { pane.draw(); });
        r.row = medianMs(200, [&](int i) { pane.repaintRow(i % kRows); });
        auto* mouse = Window::WindowMouseService::get();
        const auto& area = pane.objectArea().fullRect;
        r.wheel = medianMs(30, [&](int i) {
            Platform::InputMessage m;
            m.kind = Platform::InputKind::MouseWheel;
            m.x = area.x + 400;
            m.y = area.y + 100;
            m.wheelDelta = int16_t(i % 2 ? 120 : -120);
            mouse->lastWheelTick = 0;
            mouse->dispatchMessage(window.mainWindowHandle(), m);
        });
        r.zoom = medianMs(30, [&](int i) { pane.setZoomAtFrame(i % 2 ? 10000 : 15000, 500); });
    });
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    std::string pattern = (fs::temp_directory_path() / "tarvok2-bench-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    ::setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
    ::setenv("TARVOK2_AUTOMATION", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    writeSine(folder / "sine.wav");
    std::ofstream(folder / "in_view.tvp2") << project(folder, 0);
    std::ofstream(folder / "many.tvp2") << project(folder, 270);

    const double anchor = plainLoop();
    const Result inView = measure(folder / "in_view.tvp2");
    const Result many = measure(folder / "many.tvp2");
    Edit::EditService::setArguments({});
    std::error_code ec;
    fs::remove_all(folder, ec);

    std::printf("timeline 1920x1080, %d objects in view, %d with waveforms\n", kRows * kPerRow, kRows * kPerRow / 10);
    report("full repaint", inView.full, "QPainter loop, same bars+names", anchor, "budget < 12 ms");
    report("full repaint, 10,000 objects", many.full, "full repaint, 1,000 objects", inView.full, "budget ratio <= 1.2");
    report("one row", inView.row, "QPainter loop / rows", anchor / kRows, "budget < 0.5 ms");
    report("wheel step to the back buffer", inView.wheel, "QPainter loop", anchor, "budget < 16 ms");
    report("zoom step to the back buffer", inView.zoom, "QPainter loop", anchor, "budget < 16 ms");
    return 0;
}
