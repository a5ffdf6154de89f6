// The text window inside the program's own start-up, driven with synthetic Qt input on the
// main window: keys, tag nudges and the input method's commits change the saved project
// only where named, each gesture one undo step that gives the file before back exactly.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <filesystem>
#include <fstream>
#include <string>

#include "component/EffectItemStringControl.h"
#include "component/EffectSetting.h"
#include "component/EffectTextSettingComponent.h"
#include "component/EffectTextSettingControl.h"
#include "component/SettingComponent.h"
#include "component/TimelineFixture.h"
#include "control/WindowTitleControl.h"
#include "edit/EditService.h"
#include "system/Logger.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "undo/UndoService.h"
#include "window/StyleBrushTable.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

#include "app/SavedProject.h"

namespace {

using TestSupport::changes;
using TestSupport::Document;

class TextSettingProgram : public TimelineTest::TimelineFixture {
protected:
    // Object 0 a text on layer 0, object 1 a figure on layer 1.
    void runText(const std::function<void()>& body)
    {
        std::string project = TestSupport::sceneHeader(640, 360);
        project += TestSupport::object(0, 0, 0, 599, {"テキスト", "標準描画"});
        project += TestSupport::object(1, 1, 0, 599, {"図形\n図形の種類=四角形", "標準描画"});
        runProject(project, body);
    }
    static Component::EffectTextSettingComponent& pane()
    {
        return *System::Singleton<Component::EffectTextSettingComponent>::get();
    }
    static Component::EffectTextSettingControl& editor() { return pane().editor(); }
    static void click(const Window::Rect& r)
    {
        const QPointF p(r.x + r.width / 2, r.y + r.height / 2);
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouseAt(QEvent::MouseMove, p, Qt::NoButton);
        mouseAt(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouseAt(QEvent::MouseButtonRelease, p, Qt::NoButton, Qt::LeftButton);
        settle();
    }
    static void key(int qtKey, Qt::KeyboardModifiers m, const QString& text = {}, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            QKeyEvent down(QEvent::KeyPress, qtKey, m, text);
            QCoreApplication::sendEvent(widget(), &down);
            QKeyEvent up(QEvent::KeyRelease, qtKey, m, text);
            QCoreApplication::sendEvent(widget(), &up);
        }
        settle();
    }
    static void inputMethod(const QString& preedit, const QString& commit)
    {
        QInputMethodEvent e(preedit, {});
        e.setCommitString(commit);
        QCoreApplication::sendEvent(widget(), &e);
        settle();
    }
    static size_t steps() { return Edit::EditService::get()->getUndoService()->history()->steps.size(); }
    Document saved() { return TestSupport::savedProject(folder); }
    // Undo gives the file before back exactly, redo the step's file.
    void checkUndoRedo(const Document& before, const Document& after)
    {
        TestSupport::checkUndoRedo(folder, before, after, settle);
    }
    static std::string shown() { return System::WideToUtf8(editor().text); }
    // The settings window's row of the text item, after its next paint.
    static Component::EffectItemTextControl& textRow()
    {
        Component::EffectItemTextControl* row = nullptr;
        for (const auto& block : System::Singleton<Component::SettingComponent>::get()->blockList())
            for (const auto& c : block->controls)
                if (auto* r = dynamic_cast<Component::EffectItemTextControl*>(c.get()))
                    row = r;
        if (!row)
            throw std::runtime_error("no text row");
        row->draw();
        return *row;
    }
    static std::string rowShows() { return System::WideToUtf8(textRow().editor().text); }
};

TEST_F(TextSettingProgram, TypingNudgesAndInputMethodAreOneStepEach)
{
    runText([&] {
        auto* edit = Edit::EditService::get();
        edit->setFocusObject(at(0));
        settle();
        // Hidden by default; shown, it takes the focused text object.
        ASSERT_TRUE(pane().isHidden());
        EXPECT_FALSE(editor().hasTarget());
        Window::WindowService::get()->showClient(&pane());
        settle();
        ASSERT_FALSE(pane().isHidden());
        ASSERT_TRUE(editor().hasTarget());
        EXPECT_EQ(pane().titleBar().label().textBrush, &pane().brush(Window::StyleBrushTable::kText));
        click(editor().visibleRect);
        ASSERT_TRUE(editor().focused);

        // Three characters, three steps.
        const Document start = saved();
        const size_t before = steps();
        typeText("abc");
        const Document typed = saved();
        EXPECT_EQ(changes(start, typed), (Document{{"0.0/テキスト", "abc"}}));
        EXPECT_EQ(steps(), before + 3);

        // Shift+Left x3 selects abc; Ctrl+Right x2 and Ctrl+Up move it inside two tags.
        key(Qt::Key_Left, Qt::ShiftModifier, {}, 3);
        EXPECT_EQ(changes(typed, saved()), Document{});
        EXPECT_EQ(steps(), before + 3);
        key(Qt::Key_Right, Qt::ControlModifier, {}, 2);
        const Document right = saved();
        EXPECT_EQ(steps(), before + 5); // a step per press
        EXPECT_EQ(changes(typed, right), (Document{{"0.0/テキスト", "<p+2,+0>abc<p-2,+0>"}}));
        key(Qt::Key_Up, Qt::ControlModifier);
        const Document up = saved();
        EXPECT_EQ(changes(right, up), (Document{{"0.0/テキスト", "<p+2,-1>abc<p-2,+1>"}}));
        EXPECT_EQ(System::WideToUtf8(editor().selectedText()), "abc");
        EXPECT_EQ(steps(), before + 6);
        checkUndoRedo(right, up);
        EXPECT_EQ(shown(), "<p+2,-1>abc<p-2,+1>");

        // The editor's own Ctrl+Z undoes the item's newest step only, and the editor follows.
        key(Qt::Key_Z, Qt::ControlModifier, QString(QChar(26)));
        EXPECT_EQ(changes(right, saved()), Document{});
        EXPECT_EQ(shown(), "<p+2,+0>abc<p-2,+0>");
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(26)));
        EXPECT_EQ(changes(up, saved()), Document{});
        EXPECT_EQ(shown(), "<p+2,-1>abc<p-2,+1>");

        // A preedit alone changes nothing and records nothing; it shows at the caret.
        key(Qt::Key_End, Qt::ControlModifier);
        const size_t beforeIme = steps();
        inputMethod("にほんご", {});
        EXPECT_EQ(changes(up, saved()), Document{});
        EXPECT_EQ(steps(), beforeIme);
        EXPECT_EQ(System::WideToUtf8(editor().preedit), "にほんご");
        // The commit inserts the whole text in one step, undone whole by Ctrl+Z in the editor.
        inputMethod({}, "日本語");
        const Document committed = saved();
        EXPECT_EQ(changes(up, committed), (Document{{"0.0/テキスト", "<p+2,-1>abc<p-2,+1>日本語"}}));
        EXPECT_EQ(steps(), beforeIme + 1);
        EXPECT_TRUE(editor().preedit.empty());
        // The settings window's row of the same item shows it at its next paint, and follows
        // the window's own undo and redo too.
        EXPECT_EQ(rowShows(), "<p+2,-1>abc<p-2,+1>日本語");
        key(Qt::Key_Z, Qt::ControlModifier, QString(QChar(26)));
        EXPECT_EQ(changes(up, saved()), Document{});
        EXPECT_EQ(rowShows(), "<p+2,-1>abc<p-2,+1>");
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(26)));
        EXPECT_EQ(changes(committed, saved()), Document{});
        EXPECT_EQ(rowShows(), "<p+2,-1>abc<p-2,+1>日本語");

        // Another object empties the editor and greys the title; the text object again shows its text.
        edit->setFocusObject(at(1));
        settle();
        EXPECT_FALSE(editor().hasTarget());
        EXPECT_EQ(shown(), "");
        EXPECT_EQ(pane().titleBar().label().textBrush, &pane().brush(Window::StyleBrushTable::kTextDisable));
        edit->setFocusObject(at(0));
        settle();
        ASSERT_TRUE(editor().hasTarget());
        EXPECT_EQ(shown(), "<p+2,-1>abc<p-2,+1>日本語");

        // The settings window's text row: its editor's menu opens the text window on the item.
        Window::WindowService::get()->toggleClient(&pane());
        ASSERT_TRUE(pane().isHidden());
        std::vector<Platform::PopupEntry> menu;
        textRow().editor().buildContextMenu(menu);
        const auto open = std::find_if(menu.begin(), menu.end(), [](const auto& e) { return e.text == u"テキスト編集"; });
        ASSERT_NE(open, menu.end());
        open->action();
        settle();
        EXPECT_FALSE(pane().isHidden());
        EXPECT_TRUE(editor().hasTarget());
        EXPECT_TRUE(editor().focused);
    });
}

TEST_F(TextSettingProgram, DroppedTextFiles)
{
    runText([&] {
        Edit::EditService::get()->setFocusObject(at(0));
        Window::WindowService::get()->showClient(&pane());
        settle();
        ASSERT_TRUE(editor().hasTarget());
        const Document start = saved();
        const auto path = [&](const char* name) { return System::Utf8ToWide((folder / name).string()); };

        // Only "txt" files are taken, whatever the case of the extension.
        std::ofstream(folder / "a.TXT", std::ios::binary) << "\x93\xfa\x96\x7b\r\n"; // 日本 in CP932
        std::ofstream(folder / "a.csv", std::ios::binary) << "x";
        Window::FileDropRecord csv{{path("a.csv")}, false};
        EXPECT_FALSE(editor().onFileDragOver(0, 0, csv));
        EXPECT_FALSE(editor().onFileDrop(0, 0, csv));
        Window::FileDropRecord txt{{path("a.TXT")}, false};
        EXPECT_TRUE(editor().onFileDragOver(0, 0, txt));
        EXPECT_TRUE(editor().onFileDrop(0, 0, txt));
        settle();
        const Document dropped = saved();
        EXPECT_EQ(changes(start, dropped), (Document{{"0.0/テキスト", "日本\\n"}}));
        checkUndoRedo(start, dropped);

        // A file that cannot be read posts the error and changes nothing.
        std::filesystem::create_directory(folder / "folder.txt");
        Window::FileDropRecord unreadable{{path("folder.txt")}, false};
        EXPECT_TRUE(editor().onFileDrop(0, 0, unreadable));
        settle();
        EXPECT_TRUE(logHas("ファイルの読み込みに失敗しました"));
        EXPECT_EQ(changes(dropped, saved()), Document{});
    });
}

} // namespace
