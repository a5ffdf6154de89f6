#pragma once
// What the benches of panes inside the program share: timing a call, the resident size, a
// percentile, and the program's own start-up on a project written into a private data folder
// (offscreen unless a platform is set, automation mode), the body run once start-up has
// finished and the main window closed after it.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "Resident.h"
#include "app/Startup.h"
#include "edit/EditService.h"
#include "platform/ui/MainThread.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/Text.h"
#include "window/WindowService.h"

namespace ProgramBench {

using Clock = std::chrono::steady_clock;

inline double millisecondsOf(const std::function<void()>& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

using BenchMemory::residentKb;

// The resident size once no render is under way: an edit asks the preview for a frame, and
// the memory a render works in is that render's, not what the edit kept.
inline long settledResidentKb()
{
    auto& video = Render::RenderService::get()->videoWorker();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        video.frameWorker().waitAll();
        video.objectWorker().waitAll();
    }
    return residentKb();
}

inline double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

inline int runOnProject(int argc, char** argv, const std::string& project, const std::function<void()>& body)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvok2-bench-XXXXXX").string();
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("TARVOK2_AUTOMATION", "1");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::ofstream(folder / "p.tvp2", std::ios::binary) << project;
    Edit::EditService::setArguments({u"tarvok2", System::Utf8ToWide((folder / "p.tvp2").string())});
    const int code = App::runProgram([&body] {
        struct CloseAfter {
            ~CloseAfter() { Platform::postToMainThread([] { Window::WindowService::get()->close(); }); }
        } closeAfter;
        body();
    });
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return code;
}

} // namespace ProgramBench
