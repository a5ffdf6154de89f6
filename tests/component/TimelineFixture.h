#pragma once
// The timeline inside the program's own start-up: a project of plain figure objects written
// into a fresh folder, opened from the command line, and a body run once start-up has
// finished, with the pane, its object rows and the scene at hand.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/ProjectText.h"
#include "app/Startup.h"
#include "component/EditComponent.h"
#include "component/EditLayerHeaderControl.h"
#include "component/EditLayerObjectControl.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/TopWindow.h"
#include "system/Logger.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "undo/UndoService.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace TimelineTest {

// The entry of a menu with exactly this text, or null.
inline const Window::MenuEntry* menuEntry(const std::vector<Window::MenuEntry>& menu, const std::u16string& text)
{
    for (const auto& e : menu)
        if (e.text == text)
            return &e;
    return nullptr;
}

struct Span {
    int layer, start, end;
};

class TimelineFixture : public ::testing::Test {
public:
    void TearDown() override
    {
        Edit::EditService::setArguments({});
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }

    // Objects as spans, a figure each.
    void run(const std::vector<Span>& spans, const std::function<void()>& body)
    {
        std::string project = TestSupport::sceneHeader(640, 360);
        for (size_t i = 0; i < spans.size(); ++i)
            project += TestSupport::object(int(i), spans[i].layer, spans[i].start, spans[i].end,
                {"図形\n図形の種類=四角形", "標準描画"});
        runProject(project, body);
    }

    // A fresh folder for the project and the files it names.
    const std::filesystem::path& makeFolder()
    {
        if (folder.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "tarvok2-tl-XXXXXX").string();
            folder = ::mkdtemp(pattern.data());
        }
        return folder;
    }

    // Opens the project text as p.tvp2 from the command line in a main window of 1280 x 1100.
    void runProject(const std::string& project, const std::function<void()>& body)
    {
        std::ofstream(makeFolder() / "p.tvp2", std::ios::binary) << project;
        Edit::EditService::setArguments({u"tarvok2", System::Utf8ToWide((folder / "p.tvp2").string())});
        bool ran = false;
        const int code = App::runProgram([&] {
            // The loop starts after the body, and then closes the window; closing it earlier
            // would take the dialogs the body opens with it.
            struct CloseAfter {
                ~CloseAfter() { Platform::postToMainThread([] { Window::WindowService::get()->close(); }); }
            } closeAfter;
            widget()->resize(1280, 1100);
            Window::WindowService::get()->resizeToClient();
            // The key state outlives a run; no modifier is held when a body starts.
            QMouseEvent neutral(QEvent::MouseMove, QPointF(1, 1), widget()->mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(widget(), &neutral);
            settle();
            body();
            ran = true;
        });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(ran);
    }

    // A mouse event at a point of the main window's panes, whose coordinates start below the
    // menu bar.
    static void mouseAt(QEvent::Type type, QPointF p, Qt::MouseButtons buttons, Qt::MouseButton button = Qt::NoButton,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        p.ry() += Window::WindowService::get()->mainWindowHandle()->menuBarHeight();
        QMouseEvent e(type, p, widget()->mapToGlobal(p), button, buttons, modifiers);
        QCoreApplication::sendEvent(widget(), &e);
    }
    // Typed characters, each a press and a release, to the main window's focus.
    static void typeText(const QString& text)
    {
        for (QChar c : text) {
            QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget(), &down);
            QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget(), &up);
        }
        settle();
    }
    // A mouse event at a point of a control of the main window.
    static void mouseOn(const Window::WindowControl& control, QEvent::Type type, float x, float y,
        Qt::MouseButtons buttons, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const auto& r = control.fullRect;
        mouseAt(type, QPointF(r.x + x, r.y + y), buttons, button, modifiers);
    }
    // A mouse event at a point of the object rows (y below 0: the ruler above them).
    static void mouseOnRows(QEvent::Type type, int x, int y, Qt::MouseButtons buttons, Qt::MouseButton button,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouseOn(rows(), type, float(x), float(y), buttons, button, modifiers);
    }
    // A move there, a press and a release, not taken as the second click of a double click.
    static void clickOnRows(int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouseOnRows(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton, modifiers);
        mouseOnRows(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton, modifiers);
        mouseOnRows(QEvent::MouseButtonRelease, x, y, Qt::NoButton, Qt::LeftButton, modifiers);
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Runs the loop until the condition holds, or gives up after many turns.
    static bool waitFor(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 2000; ++i) {
            if (condition())
                return true;
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return condition();
    }
    // Whether a line of the log window's buffer holds the text.
    static bool logHas(const std::string& text)
    {
        for (const auto& line : System::Logger::get()->copyViewLines())
            if (line.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The entry of a menu with this caption, at any depth.
    static const Window::MenuEntry* menuEntry(const std::vector<Window::MenuEntry>& entries, std::u16string_view text)
    {
        for (const auto& e : entries) {
            if (e.text == text)
                return &e;
            if (const auto* inner = menuEntry(e.submenu, text))
                return inner;
        }
        return nullptr;
    }

    static QWidget* widget() { return Window::WindowService::get()->mainWindowHandle()->widget(); }
    static Component::EditComponent& pane() { return *System::Singleton<Component::EditComponent>::get(); }
    static Component::EditLayerObjectControl& rows() { return pane().objectArea(); }
    static Edit::Scene& scene() { return *Edit::EditService::get()->getCurrentScene(); }
    static Edit::ObjectRef at(int layer, size_t index = 0) { return scene().getLayerEntry(layer).objects.at(index); }
    static std::pair<int, int> frames(int layer, size_t index = 0)
    {
        const auto& o = at(layer, index);
        return {o->start, o->end};
    }
    static void select(std::initializer_list<Edit::ObjectRef> objects)
    {
        for (const auto& o : objects)
            Edit::EditService::get()->addToSelection(o, false);
    }
    // Starts an editing drag at an object's first frame, as a press there would.
    static void beginOn(int32_t mode, const Edit::ObjectRef& object)
    {
        const auto v = rows().view();
        rows().hover = {object, Component::kPartBody, -1};
        rows().beginEditDrag(mode, v.px(object->start), (object->layer - v.firstLayer) * v.layerHeight + 10);
    }

    std::filesystem::path folder;
};

} // namespace TimelineTest
