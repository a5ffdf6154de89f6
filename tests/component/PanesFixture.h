#pragma once
// The project panes inside the program's own start-up: q.tvp2 with three scenes ("Root",
// "S1", "S2"), a figure on layer 0 over frames 0-29 and an audio object on layer 5 over
// frames 0-99, the cursor at frame 10; opened from the command line, with a body run once
// start-up has finished.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/ProjectText.h"
#include "app/Startup.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/TopWindow.h"
#include "system/Logger.h"
#include "system/Text.h"
#include "window/WindowClient.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace PanesTest {

inline std::string qProject()
{
    std::string text = "[project]\nversion=2001900\ndisplay.scene=0\n";
    const char* names[] = {"Root", "S1", "S2"};
    for (int id = 0; id < 3; ++id)
        text += "[scene." + std::to_string(id) + "]\nscene=" + std::to_string(id) + "\nname=" + names[id]
            + "\nvideo.width=640\nvideo.height=360\nvideo.rate=30\nvideo.scale=1\naudio.rate=48000\n"
              "display.order="
            + std::to_string(id) + "\ncursor.frame=" + (id == 0 ? "10" : "0") + "\n";
    text += TestSupport::object(0, 0, 0, 29, {"図形\n図形の種類=四角形", "標準描画"});
    text += TestSupport::object(1, 5, 0, 99, {"音声ファイル", "音声再生"});
    return text;
}

class PanesFixture : public ::testing::Test {
public:
    void TearDown() override
    {
        Edit::EditService::setArguments({});
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }

    const std::filesystem::path& makeFolder()
    {
        if (folder.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "tarvok2-panes-XXXXXX").string();
            folder = ::mkdtemp(pattern.data());
        }
        return folder;
    }

    // Opens q.tvp2 (or another text) from the command line in a main window of 1280 x 1000.
    void run(const std::function<void()>& body, const std::string& project = qProject())
    {
        std::ofstream(makeFolder() / "q.tvp2", std::ios::binary) << project;
        Edit::EditService::setArguments({u"tarvok2", System::Utf8ToWide((folder / "q.tvp2").string())});
        bool ran = false;
        const int code = App::runProgram([&] {
            struct CloseAfter {
                ~CloseAfter() { Platform::postToMainThread([] { Window::WindowService::get()->close(); }); }
            } closeAfter;
            widget()->resize(1280, 1000);
            Window::WindowService::get()->resizeToClient();
            settle();
            body();
            ran = true;
        });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(ran);
    }

    // Shows a pane for the body; hidden again at its end, since the placement is kept in the
    // user's settings that later runs read.
    struct ShownPane {
        explicit ShownPane(Window::WindowClient& pane) : pane(pane)
        {
            Window::WindowService::get()->showClient(&pane);
            settle();
        }
        ~ShownPane()
        {
            pane.setVisible(false);
            Window::WindowService::get()->updateLayout();
        }
        Window::WindowClient& pane;
    };

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    static QWidget* widget() { return Window::WindowService::get()->mainWindowHandle()->widget(); }
    static Edit::Scene& scene() { return *Edit::EditService::get()->getCurrentScene(); }

    // A mouse event at a point of a pane (its own coordinates).
    static void mouse(const Window::WindowClient& pane, QEvent::Type type, int x, int y, Qt::MouseButtons buttons,
        Qt::MouseButton button = Qt::NoButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const auto& r = pane.clientRect;
        const QPointF p(r.x + x, r.y + y + Window::WindowService::get()->mainWindowHandle()->menuBarHeight());
        QMouseEvent e(type, p, widget()->mapToGlobal(p), button, buttons, modifiers);
        QCoreApplication::sendEvent(widget(), &e);
    }
    static void click(const Window::WindowClient& pane, int x, int y)
    {
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouse(pane, QEvent::MouseMove, x, y, Qt::NoButton);
        mouse(pane, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
        mouse(pane, QEvent::MouseButtonRelease, x, y, Qt::NoButton, Qt::LeftButton);
    }
    // The pane's pixel from the main window's back buffer.
    static Platform::DrawColor pixel(const Window::WindowClient& pane, int x, int y)
    {
        const auto& r = pane.clientRect;
        return Window::WindowService::get()->mainWindowHandle()->backBuffer().pixel(r.x + x, r.y + y);
    }
    static bool logged(const std::string& text)
    {
        for (const auto& line : System::Logger::get()->copyViewLines())
            if (line.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::string savedProject()
    {
        const auto path = folder / "saved.tvp2";
        EXPECT_TRUE(Edit::EditService::get()->saveProject(System::Utf8ToWide(path.string()), true));
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path folder;
};

} // namespace PanesTest
