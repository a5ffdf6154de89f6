// The window system's hot paths beside what they cannot beat: a full layout and paint of a
// 1920 x 1080 main window with twelve clients (the program's eleven panes and a second
// explorer) against one fill of the same back buffer, the dispatch of a mouse move over
// 1,000 controls against a bare scan of their rectangles, and a footer progress step
// against a fill of the footer's rows.
//
// Aims on this machine: the full repaint under 8 ms, the mouse move under 0.1 ms, the
// footer progress under 1 ms. The session has no font service, so the footer step here is
// its fills and the progress bookkeeping; the texts come on top in the program.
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
    auto* twelfth =
        session.add({u"メディアエクスプローラー:2", "Window.explorer:2", Window::PaneDefaults::kExplorerMore, 0}, 11);
    constexpr int kWidth = 1920, kHeight = 1080;
    session.mainWidget()->resize(kWidth, kHeight);
    auto& service = session.service();
    (void)twelfth;
    for (const auto& [title, pane] : session.panes)
        if (pane->isHidden())
            service.showClient(pane.get());
    service.updateLayout();

    const int rounds = 200;
    const double layout = microseconds(rounds, [&](int) { service.resize(kWidth, kHeight); });
    Platform::Canvas& buffer = session.main().backBuffer();
    auto fillOf = [&](int top, int height) {
        return microseconds(rounds, [&](int i) {
            Platform::Painter painter(buffer);
            painter.fillRect({0, float(top), float(kWidth), float(top + height)},
                Platform::Brush::solid({0.1f, 0.1f, static_cast<float>(i % 2), 1}));
            painter.end();
        });
    };
    int shown = 0;
    for (const auto& [title, pane] : session.panes)
        shown += !pane->isHidden() && !pane->isFloating() ? 1 : 0;
    std::printf("%d of %zu panes shown in the main window\n", shown, session.panes.size());
    report("layout and paint 1920x1080, 12 panes", layout, "one fill of the back buffer", fillOf(0, kHeight));

    auto& footer = service.footer();
    const double progress = microseconds(rounds, [&](int i) {
        footer.setProgress(u"レンダリング中", u"", static_cast<float>(i % 100) / 100.0f);
    });
    footer.setProgress(u"", u"", 0.0f);
    const int footerHeight = 24;
    report("footer progress step", progress, "one fill of the footer rows",
        fillOf(buffer.height() - footerHeight, footerHeight));

    std::vector<std::unique_ptr<Control>> controls;
    for (int i = 0; i < 1000; ++i)
        controls.push_back(std::make_unique<Control>(&session.main(), Window::Rect{(i % 38) * 50, (i / 38) * 38, 48, 36}));
    auto* mouse = Window::WindowMouseService::get();
    const int moves = 20000;
    const double dispatch = microseconds(moves, [&](int i) {
        Platform::InputMessage m;
        m.kind = Platform::InputKind::MouseMove;
        m.x = (i * 7) % 1900;
        m.y = (i * 3) % 1000;
        mouse->dispatchMessage(&session.main(), m);
    });
    volatile int64_t hits = 0;
    const double scan = microseconds(moves, [&](int i) {
        const int x = (i * 7) % 1900, y = (i * 3) % 1000;
        for (const auto& c : controls)
            if (c->area.contains(x, y))
                hits = hits + 1;
    });
    report("mouse move over 1,000 controls", dispatch, "scan of 1,000 rectangles", scan);
    controls.clear();
    return 0;
}
