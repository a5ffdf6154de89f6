// A language file inside the real start-up reaches the words the program shows outside its
// menus: the floating window's own menu (dock, move, size), and the hints of a file dragged
// over the timeline and the scene list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LanguageFileInUse.h"
#include "component/EditComponent.h"
#include "component/EditLayerObjectControl.h"
#include "component/PanesFixture.h"
#include "component/SceneListComponent.h"
#include "system/FileName.h"
#include "system/Singleton.h"
#include "system/TranslateService.h"
#include "window/ToolTips.h"
#include "window/WindowFloating.h"

namespace {

class WindowMenuLanguage : public PanesTest::PanesFixture {
protected:
    // Drags the file over a point of the main window's panes (their coordinates) as the
    // desktop would: the hint shown then, or nothing.
    static std::u16string hintOver(const std::filesystem::path& file, const Window::Rect& where)
    {
        Window::ToolTips::hide();
        const QPoint at(where.x + where.width / 2,
            where.y + where.height / 2 + Window::WindowService::get()->mainWindowHandle()->menuBarHeight());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &move);
        const std::u16string shown = Window::ToolTips::isVisible() ? Window::ToolTips::shownText() : u"";
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(widget(), &leave);
        Window::ToolTips::hide();
        return shown;
    }
    // Alt+Space on a floating window: the texts of the menu it opens, read while it is up.
    static std::vector<std::string> windowMenuOf(QWidget* window)
    {
        std::vector<std::string> shown;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* a : menu->actions())
                shown.push_back(a->text().toStdString());
            menu->close();
        });
        poll.start(20);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier, " ");
        QCoreApplication::sendEvent(window, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::AltModifier, " ");
        QCoreApplication::sendEvent(window, &up);
        settle();
        return shown;
    }
};

TEST_F(WindowMenuLanguage, TheFloatingWindowsMenuAndTheDropHintsSpeakTheLanguageFile)
{
    ::setenv("TARVOK2_AUTOMATION_MENUS", "1", 1);
    run([&] {
        const LanguageFileInUse hints(u"Hints",
            "[Menu]\nウィンドウを統合=Dock\n移動=Move\nサイズ変更=Size\nレイヤーに追加=Add to layer\n"
            "シーンを作成=New scene\n");
        ASSERT_TRUE(Translate::TranslateService::isActive());

        // An object alias for the timeline, a legacy object file for the scene list.
        std::ofstream(folder / "a.object") << "[0]\n";
        std::ofstream(folder / "old.plo") << "";
        auto& timeline = *System::Singleton<Component::EditComponent>::get();
        EXPECT_EQ(hintOver(folder / "a.object", timeline.objectArea().fullRect), u"Add to layer");
        auto& scenes = *System::Singleton<Component::SceneListComponent>::get();
        ASSERT_FALSE(scenes.isHidden());
        EXPECT_EQ(hintOver(folder / "old.plo", scenes.clientRect), u"New scene");

        scenes.setFloating(true);
        settle();
        auto& floating = *System::Singleton<Component::SceneListComponent>::get();
        ASSERT_TRUE(floating.isFloating());
        EXPECT_EQ(windowMenuOf(floating.floating()->topWindow()->widget()),
            (std::vector<std::string>{"Dock", "", "Move", "Size"}));
        // Docked again: the placement is kept in the user's settings that later runs read.
        floating.setFloating(false);
        settle();
        EXPECT_FALSE(System::Singleton<Component::SceneListComponent>::get()->isFloating());
    });
}

} // namespace
