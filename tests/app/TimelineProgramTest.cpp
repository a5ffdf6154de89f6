// The timeline inside the program's own start-up (automation mode, a private data folder,
// the project on the command line), driven with synthetic Qt input on the main window and
// read back from its back buffer and from the saved project.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/ProjectText.h"
#include "component/TimelineFixture.h"
#include "component/EditComponent.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "platform/ui/AutomationAnswers.h"
#include "platform/ui/InputMessage.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/TopWindow.h"
#include "render/MoviePlayer.h"
#include "render/RenderService.h"
#include "system/Logger.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "effect/EffectBase.h"
#include "window/StyleBrushTable.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace fs = std::filesystem;
using Component::EditComponent;

namespace {

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TimelineProgram : public TimelineTest::TimelineFixture {
protected:
    void SetUp() override
    {
        makeFolder();
        TestSupport::writeSine(folder / "sine.wav", 10);
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            QImage image(16, 16, QImage::Format_RGBA8888);
            image.fill(Qt::green);
            image.save(QString::fromStdString((folder / name).string()));
        }
        std::ofstream(folder / "unknown.zzz") << "nothing reads this";
    }

    // p.tvp2: 640 x 360 at 30 fps; A and B figures on layers 0 and 1, C a white square
    // moving across on layer 2, D a 1 kHz sine on layer 3.
    void runProgram(const std::function<void()>& body)
    {
        using TestSupport::object;
        runProject(TestSupport::sceneHeader(640, 360)
                + object(0, 0, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"})
                + object(1, 1, 40, 69, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"})
                + object(2, 2, 0, 60, {"図形\n図形の種類=四角形\nサイズ=40\n色=ffffff", "標準描画\nX=-300,300,直線移動"})
                + object(3, 3, 0, 299, {"音声ファイル\nファイル=" + (folder / "sine.wav").string(), "音声再生"}),
            body);
    }


    // Pane pixels of the main window's back buffer.
    static Platform::DrawColor pixel(int x, int y)
    {
        const auto& r = pane().clientRect;
        return Window::WindowService::get()->mainWindowHandle()->backBuffer().pixel(r.x + x, r.y + y);
    }
    static void mouse(QEvent::Type type, int x, int y, Qt::MouseButtons buttons, Qt::MouseButton button = Qt::NoButton)
    {
        // The pane's coordinates start below the main window's menu bar.
        const auto& r = pane().clientRect;
        const QPointF p(r.x + x, r.y + y + Window::WindowService::get()->mainWindowHandle()->menuBarHeight());
        QMouseEvent e(type, p, widget()->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &e);
    }
    static void dragAcross(int fromX, int toX, int y)
    {
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouse(QEvent::MouseMove, fromX, y, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, fromX, y, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, toX, y, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, toX, y, Qt::NoButton, Qt::LeftButton);
        settle();
    }
    static void key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent down(QEvent::KeyPress, qtKey, modifiers);
        QCoreApplication::sendEvent(widget(), &down);
        QKeyEvent up(QEvent::KeyRelease, qtKey, modifiers);
        QCoreApplication::sendEvent(widget(), &up);
    }
    static void ctrlZ()
    {
        QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QCoreApplication::sendEvent(widget(), &ctrl);
        key(Qt::Key_Z, Qt::ControlModifier);
        QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &ctrlUp);
    }
    std::string savedProject()
    {
        const auto path = folder / "saved.tvp2";
        EXPECT_TRUE(Edit::EditService::get()->saveProject(System::Utf8ToWide(path.string()), true));
        return readAll(path);
    }
    static void chooseOption(const std::u16string& text)
    {
        std::vector<Window::MenuEntry> menu;
        pane().addWindowMenu(menu);
        const auto* entry = menuEntry(menu, text);
        ASSERT_TRUE(entry && entry->action);
        entry->action();
    }
};

bool near(const Platform::DrawColor& c, uint32_t rgb, float tolerance = 2.5f / 255.0f)
{
    const auto [r, g, b] = std::tuple{float((rgb >> 16) & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f,
        float(rgb & 0xff) / 255.0f};
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

// Inside the colour box spanned by a gradient's two ends.
bool within(const Platform::DrawColor& c, const Platform::DrawColor& a, const Platform::DrawColor& b)
{
    auto in = [](float v, float x, float y) { return v >= std::min(x, y) - 2.0f / 255 && v <= std::max(x, y) + 2.0f / 255; };
    return in(c.r, a.r, b.r) && in(c.g, a.g, b.g) && in(c.b, a.b, b.b);
}

TEST_F(TimelineProgram, ShowsDragsUndoesScrubsDropsAndSetsTheTempo)
{
    int32_t fromHead = 0;
    runProgram([&] {
        // See: A's bar on row 0 fills x 110-139, y 38-61 with the "ObjectVideo" gradient;
        // x 110 is the cursor's column.
        const auto from = Platform::DrawColor{0x3b / 255.0f, 0x6f / 255.0f, 0xa8 / 255.0f, 1};
        const auto to = Platform::DrawColor{0x2a / 255.0f, 0x4f / 255.0f, 0x7a / 255.0f, 1};
        EXPECT_TRUE(near(pixel(110, 50), 0xff4040)) << "cursor column";
        for (int x = 111; x <= 139; ++x)
            for (int y : {38, 39, 60, 61})
                EXPECT_TRUE(within(pixel(x, y), from, to)) << x << "," << y;
        EXPECT_TRUE(near(pixel(112, 39), 0x3b6fa8, 6.0f / 255)) << "the gradient starts at its first colour";
        EXPECT_TRUE(near(pixel(139, 39), 0x2a4f7a, 6.0f / 255)) << "and ends at its last";
        EXPECT_FALSE(within(pixel(140, 39), from, to));
        EXPECT_FALSE(within(pixel(125, 37), from, to));
        // D's waveform: once the cache has read the sound, the middle of row 3 carries the
        // waveform colour over the bar.
        const int waveY = 32 + 3 * 30 + 18;
        bool waveform = false;
        // Processing returns at once when nothing is queued: wait by the clock, long enough
        // for the sound to be read on a loaded machine.
        QElapsedTimer waited;
        waited.start();
        while (!waveform && waited.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
            const auto c = pixel(300, waveY);
            waveform = c.g > c.r + 0.25f && c.g > 0.55f;
        }
        EXPECT_TRUE(waveform) << "waveform drawn over the audio bar";

        // Drag: A's body from x 120 to x 135; the end snaps to B's start.
        dragAcross(120, 135, 50);
        const auto& a = scene().getLayerEntry(0).objects.front();
        EXPECT_EQ(a->start, 10);
        EXPECT_EQ(a->end, 39);
        EXPECT_NE(savedProject().find("frame=10,39"), std::string::npos);

        // Undo: one step restores 0,29.
        ctrlZ();
        settle();
        EXPECT_EQ(scene().getLayerEntry(0).objects.front()->start, 0);
        EXPECT_EQ(scene().getLayerEntry(0).objects.front()->end, 29);
        EXPECT_TRUE(logHas("Undo: 1"));

        // Without snapping the same drag lands at 15,44.
        chooseOption(u"オブジェクトのスナップ(レイヤー)");
        EXPECT_EQ(Edit::EditService::get()->layerObjectMoveSnap, 0);
        dragAcross(120, 135, 50);
        EXPECT_NE(savedProject().find("frame=15,44"), std::string::npos);
        ctrlZ();
        chooseOption(u"オブジェクトのスナップ(レイヤー)");
        settle();

        // Scrub: a press on the ruler at x 130 makes frame 20 current.
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouse(QEvent::MouseMove, 130, 10, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, 130, 10, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, 130, 10, Qt::NoButton, Qt::LeftButton);
        settle();
        EXPECT_EQ(scene().cursorFrame, 20);
        EXPECT_TRUE(near(pixel(130, 70), 0xff4040)) << "the rows show the cursor at its new column";
        // The frame keys and play/pause reach the shortcut table.
        key(Qt::Key_Right);
        EXPECT_EQ(scene().cursorFrame, 21);
        key(Qt::Key_Left);
        EXPECT_EQ(scene().cursorFrame, 20);
        auto& player = Render::RenderService::get()->moviePlayer();
        key(Qt::Key_Space);
        EXPECT_TRUE(player.isPlaying());
        key(Qt::Key_Space);
        EXPECT_FALSE(player.isPlaying());
        settle();
        if (scene().cursorFrame != 20)
            Edit::EditService::get()->setCurrentFrame(20);

        // Drop: three pictures on row 5 at x 160 become objects on layers 5-7 over 50-130.
        const auto& r = pane().clientRect;
        auto drop = [&](std::vector<std::u16string> files) {
            Platform::InputMessage m;
            m.kind = Platform::InputKind::FileDrop;
            m.x = r.x + 160;
            m.y = r.y + 32 + 5 * 30 + 10;
            m.files = std::move(files);
            Window::WindowService::commonInput(Window::WindowService::get()->mainWindowHandle(), m);
            settle();
        };
        auto path = [&](const char* name) { return System::Utf8ToWide((folder / name).string()); };
        drop({path("a.png"), path("b.png"), path("c.png")});
        for (int layer = 5; layer <= 7; ++layer) {
            ASSERT_EQ(scene().getLayerEntry(layer).objects.size(), 1u) << layer;
            const auto& o = scene().getLayerEntry(layer).objects.front();
            EXPECT_EQ(o->start, 50);
            EXPECT_EQ(o->end, 130);
            EXPECT_EQ(std::u16string(o->effects.front()->name), u"画像ファイル");
        }
        // A file nothing reads is taken over the rows, and its drop names it.
        std::ofstream(folder / "unknown.zzz") << "no reader";
        bool taken = false;
        Platform::InputMessage over;
        over.kind = Platform::InputKind::FileDragOver;
        over.x = r.x + 160;
        over.y = r.y + 32 + 8 * 30 + 10;
        over.files = {path("unknown.zzz")};
        over.accepted = &taken;
        Window::WindowService::commonInput(Window::WindowService::get()->mainWindowHandle(), over);
        EXPECT_TRUE(taken);
        drop({path("unknown.zzz")});
        // The log window keeps the message's lines one by one.
        EXPECT_TRUE(logHas("このファイルには対応していません"));
        EXPECT_TRUE(logHas((folder / "unknown.zzz").string()));
        EXPECT_TRUE(scene().getLayerEntry(8).objects.empty());
        drop({path("")}); // a folder is no file to open
        EXPECT_TRUE(scene().getLayerEntry(8).objects.empty());

        // The tempo dialog: 90 and 3 are written to the scene. A tempo of 0 is refused: the
        // dialog stays open and says why under the field.
        ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(R"([
            {"dialog": "グリッド(BPM)の設定", "rows": {"テンポ": "0"}},
            {"dialog": "グリッド(BPM)の設定", "rows": {"テンポ": "90", "拍子": "3"}}
        ])"));
        chooseOption(u"グリッド(BPM)の設定");
        EXPECT_TRUE(logHas("automation refused [グリッド(BPM)の設定] 値が不正です (1 - 1000)"));
        const std::string saved = savedProject();
        EXPECT_NE(saved.find("display.tempo.bpm=90.000000"), std::string::npos) << saved;
        EXPECT_NE(saved.find("display.tempo.beat=3"), std::string::npos);

        // The option toggles are kept in the settings file.
        fromHead = pane().displayObjectNameFromHead;
        chooseOption(u"オブジェクト名を常に先頭から表示");
    });
    const std::string ini = readAll(fs::path(std::getenv("XDG_DATA_HOME")) / "tarvok2" / "tarvok2.ini");
    EXPECT_NE(ini.find("DisplayObjectNameFromHead=" + std::to_string(fromHead ? 0 : 1)), std::string::npos) << ini;
}

} // namespace
