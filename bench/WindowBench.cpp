// The window system's two hot paths beside what they cannot beat: a full layout and paint
// of the main window (1280 x 720, the program's eleven panes) against one fill of the same
// back buffer, and the dispatch of a mouse move over 500 controls against a bare scan of
// their rectangles.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <vector>

#include "window/WindowTestSupport.h"

namespace {

template <class F>
double microseconds(int rounds, F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        f(i);
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / rounds;
}

void report(const char* what, double ours, const char* anchorName, double anchor)
{
    std::printf("%-34s %10.2f us   %-28s %10.2f us   ratio %.1f\n", what, ours, anchorName, anchor, ours / anchor);
}

struct Control : Window::WindowMouse {
    Control(Platform::TopWindow* w, Window::Rect r) : WindowMouse(w, &area, 201), area(r) {}
    void onMouseMove(int32_t x, int32_t) override { sum += x; }
    Window::Rect area;
    static inline int64_t sum = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SettingsTempFolder folder;
    WindowTest::Session session(folder);
    session.addProgramPanes();
    auto& service = session.service();

    const int rounds = 200;
    const double layout = microseconds(rounds, [&](int) { service.resize(1280, 720); });
    Platform::Canvas& buffer = session.main().backBuffer();
    const double fill = microseconds(rounds, [&](int i) {
        Platform::Painter painter(buffer);
        painter.fillRect({0, 0, 1280, 720}, Platform::Brush::solid({0.1f, 0.1f, static_cast<float>(i % 2), 1}));
        painter.end();
    });
    report("layout and paint, 11 panes", layout, "one fill of the back buffer", fill);

    std::vector<std::unique_ptr<Control>> controls;
    for (int i = 0; i < 500; ++i)
        controls.push_back(std::make_unique<Control>(&session.main(), Window::Rect{(i % 25) * 50, (i / 25) * 30, 48, 28}));
    auto* mouse = Window::WindowMouseService::get();
    const int moves = 20000;
    const double dispatch = microseconds(moves, [&](int i) {
        Platform::InputMessage m;
        m.kind = Platform::InputKind::MouseMove;
        m.x = (i * 7) % 1250;
        m.y = (i * 3) % 590;
        mouse->dispatchMessage(&session.main(), m);
    });
    volatile int64_t hits = 0;
    const double scan = microseconds(moves, [&](int i) {
        const int x = (i * 7) % 1250, y = (i * 3) % 590;
        for (const auto& c : controls)
            if (c->area.contains(x, y))
                hits = hits + 1;
    });
    report("mouse move over 500 controls", dispatch, "scan of 500 rectangles", scan);
    controls.clear();
    return 0;
}
