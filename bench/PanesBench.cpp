// The project panes of the real program, each beside a plain loop measured in the same run:
// the scene list rebuilt with 200 scenes (and its memory over 1,000 rebuilds), the object
// list on a frame change with 100 layers (entries reused) and its repaint, the footer
// update, the log view's full repaint, a tick without news and the longest tick while four
// threads log 10,000 lines a second, and a folder of 10,000 files listed by an explorer.
//
// Budgets on this machine: scene list rebuild under 5 ms, object list update under 1 ms and
// repaint under 4 ms, footer under 0.1 ms, log repaint under 3 ms, an idle tick under 10 us,
// every tick under 5 ms while logging, the folder within 300 ms, memory flat.
#include <QApplication>
#include <QFileSystemModel>
#include <QImage>
#include <QPainter>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Resident.h"
#include "app/ProjectText.h"
#include "app/Startup.h"
#include "component/ExplorerComponent.h"
#include "component/LogComponent.h"
#include "component/LogViewControl.h"
#include "component/ObjectListComponent.h"
#include "component/SceneListComponent.h"
#include "component/StatusComponent.h"
#include "control/ExplorerControl.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/TopWindow.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/WindowService.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double medianMs(int rounds, const std::function<void(int)>& f)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        f(i);
        times.push_back(ms(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char* what, double ours, const char* anchorName, double anchor, const char* budget)
{
    std::printf("%-36s %9.4f ms   %-28s %9.4f ms   ratio %6.2f   (%s)\n", what, ours, anchorName, anchor,
        anchor > 0 ? ours / anchor : 0.0, budget);
}

using BenchMemory::residentKb;

// A QPainter loop of rows with a name each, the size of what a pane draws.
double plainRows(int rows, int width, int rowHeight)
{
    QImage image(width, rows * rowHeight, QImage::Format_ARGB32_Premultiplied);
    QFont font("Noto Sans CJK JP");
    font.setPixelSize(12);
    return medianMs(30, [&](int) {
        QPainter p(&image);
        p.setFont(font);
        for (int i = 0; i < rows; ++i) {
            p.fillRect(0, i * rowHeight, width, rowHeight - 2, QColor(0x33, 0x33, 0x33));
            p.setPen(Qt::white);
            p.drawText(QRect(24, i * rowHeight, width - 24, rowHeight - 2), Qt::TextSingleLine,
                QString("Scene %1").arg(i));
        }
    });
}

std::string project()
{
    std::string text = "[project]\nversion=2001900\ndisplay.scene=0\n";
    for (int id = 0; id < 200; ++id)
        text += "[scene." + std::to_string(id) + "]\nscene=" + std::to_string(id) + "\nname=Scene " + std::to_string(id)
            + "\nvideo.width=1920\nvideo.height=1080\nvideo.rate=30\nvideo.scale=1\naudio.rate=48000\ndisplay.order="
            + std::to_string(id) + "\n";
    for (int layer = 0; layer < 100; ++layer)
        for (int k = 0; k < 10; ++k)
            text += TestSupport::object(layer * 10 + k, layer, k * 100, k * 100 + 99, {"図形\n図形の種類=四角形", "標準描画"});
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    // No box may wait for a click (the software GPU's warning among them).
    ::setenv("TARVOK2_AUTOMATION", "1", 1);
    QApplication app(argc, argv);
    const fs::path folder = fs::temp_directory_path() / "tarvok2-panes-bench";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "p.tvp2", std::ios::binary) << project();
    Edit::EditService::setArguments({u"tarvok2", System::Utf8ToWide((folder / "p.tvp2").string())});

    App::runProgram([&] {
        struct CloseAfter {
            ~CloseAfter() { Platform::postToMainThread([] { Window::WindowService::get()->close(); }); }
        } closeAfter;
        auto& window = *Window::WindowService::get();
        window.mainWindowHandle()->widget()->resize(1920, 1080);
        window.resizeToClient();
        QCoreApplication::processEvents();
        auto* edit = Edit::EditService::get();

        auto& scenes = *System::Singleton<Component::SceneListComponent>::get();
        const double sceneList = medianMs(50, [&](int) { scenes.updateList(); });
        report("scene list rebuild, 200 scenes", sceneList, "QPainter 200 rows", plainRows(200, 300, 26), "< 5 ms");
        const long before = residentKb();
        for (int i = 0; i < 1000; ++i)
            scenes.updateList();
        std::printf("%-36s %9ld kB -> %ld kB after 1,000 rebuilds (flat)\n", "scene list memory", before, residentKb());

        auto& objects = *System::Singleton<Component::ObjectListComponent>::get();
        const double objectUpdate = medianMs(100, [&](int i) {
            edit->getCurrentScene()->cursorFrame = (i % 2) * 100 + 10;
            objects.updateList();
        });
        const double objectPaint = medianMs(50, [&](int) { objects.draw(); });
        const double anchor100 = plainRows(100, 300, 26);
        report("object list update, 100 layers", objectUpdate, "QPainter 100 rows", anchor100, "< 1 ms, reused");
        report("object list repaint", objectPaint, "QPainter 100 rows", anchor100, "< 4 ms");

        auto& status = *System::Singleton<Component::StatusComponent>::get();
        char buffer[64];
        const double footer = medianMs(1000, [&](int i) {
            edit->getCurrentScene()->cursorFrame = i;
            status.updateTimeValues();
            status.updateFooter();
        });
        const double snprintfs = medianMs(1000, [&](int i) {
            for (int k = 0; k < 4; ++k)
                std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%02d", i, k, i, k);
        });
        report("footer update", footer, "four snprintf", snprintfs, "< 0.1 ms");

        auto& log = *System::Singleton<Component::LogComponent>::get();
        window.showClient(&log);
        QCoreApplication::processEvents();
        for (int i = 0; i < 300; ++i)
            System::Log::info("PanesBench", "line %d of the log window's benchmark, long enough to be a real line", i);
        log.view().tick();
        const double logPaint = medianMs(50, [&](int) { log.draw(); });
        report("log view repaint", logPaint, "QPainter rows of the view", plainRows(log.view().visibleLines, 1000, 16),
            "< 3 ms");
        // A buffer the user let grow: a repaint still reads only the lines it shows.
        const auto kept = System::Logger::get()->settings();
        auto big = kept;
        big.maxViewLine = 20000;
        System::Logger::get()->setSettings(big);
        for (int i = 0; i < 20000; ++i)
            System::Log::info("PanesBench", "line %d of the log window's benchmark, long enough to be a real line", i);
        log.view().tick();
        const double bigPaint = medianMs(50, [&](int) { log.draw(); });
        report("log view repaint, 20,000 lines held", bigPaint, "QPainter rows of the view",
            plainRows(log.view().visibleLines, 1000, 16), "< 3 ms");
        System::Logger::get()->setSettings(kept);
        const double idle = medianMs(1000, [&](int) { log.view().tick(); });
        report("log tick without news", idle, "-", 0.0, "< 0.01 ms");
        std::atomic<bool> stop{false};
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([&stop, t] {
                int n = 0;
                while (!stop) {
                    System::Log::info("PanesBench", "thread %d line %d", t, n++);
                    std::this_thread::sleep_for(std::chrono::microseconds(400)); // 2,500 a second each
                }
            });
        double longest = 0;
        for (int i = 0; i < 25; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const auto start = Clock::now();
            log.view().tick();
            longest = std::max(longest, ms(start));
        }
        stop = true;
        for (auto& w : writers)
            w.join();
        report("longest tick, 10,000 lines/s", longest, "-", 0.0, "< 5 ms");

        auto* explorer = static_cast<Component::ExplorerComponent*>(window.findClient(u"メディアエクスプローラー:1"));
        // A folder the explorer has never seen, made only now, so no listing is cached.
        fs::create_directories(folder / "fresh");
        for (int i = 0; i < 10000; ++i)
            std::ofstream(folder / "fresh" / ("clip_" + std::to_string(i) + ".wav")) << "";
        const auto listStart = Clock::now();
        size_t listed = 0;
        for (const auto& e : fs::directory_iterator(folder / "fresh"))
            listed += e.is_regular_file() ? 1 : 0;
        const double plainList = ms(listStart);
        const auto start = Clock::now();
        explorer->browse(System::Utf8ToWide((folder / "fresh").string()));
        QTreeView* view = explorer->folderView().viewWidget();
        QAbstractItemModel* model = view ? view->model() : nullptr;
        while (model && model->rowCount(view->rootIndex()) < 10000 && ms(start) < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double listMs = ms(start);
        const int rows = model ? model->rowCount(view->rootIndex()) : 0;
        report("explorer lists 10,000 files", listMs, "directory_iterator", plainList,
            rows >= 10000 ? "< 300 ms" : rows > 0 ? "listed too few" : "nothing listed");
        std::printf("  rows listed: %d\n", rows);
        (void)listed;
    });
    fs::remove_all(folder);
    return 0;
}
