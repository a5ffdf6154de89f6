// The text window inside the program: which object it holds as the focus and the scene
// change, its option to show itself, deletion and undo from elsewhere, and the editor's tag
// commands on its own keys (the menus they open never show in automation runs, so the
// tests stop at the field they select).
#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QKeyEvent>

#include "component/EffectTextSettingComponent.h"
#include "component/EffectTextSettingControl.h"
#include "component/TimelineFixture.h"
#include "edit/EditCommand.h"
#include "effect/EffectItemText.h"
#include "system/File.h"
#include "system/FileName.h"
#include "window/Menu.h"

namespace {

class TextSettingPane : public TimelineTest::TimelineFixture {
protected:
    // Object 0 a text on layer 0 holding the given text, object 1 a figure on layer 1.
    void runText(const std::string& text, const std::function<void()>& body)
    {
        std::string project = TestSupport::sceneHeader(640, 360);
        project += TestSupport::object(0, 0, 0, 599, {"テキスト\nテキスト=" + text, "標準描画"});
        project += TestSupport::object(1, 1, 0, 599, {"図形\n図形の種類=四角形", "標準描画"});
        runProject(project, body);
    }
    static Component::EffectTextSettingComponent& pane()
    {
        return *System::Singleton<Component::EffectTextSettingComponent>::get();
    }
    static Component::EffectTextSettingControl& editor() { return pane().editor(); }
    static void focus(const Edit::ObjectRef& object)
    {
        Edit::EditService::get()->setFocusObject(object);
        settle();
    }
    static void show()
    {
        Window::WindowService::get()->showClient(&pane());
        settle();
    }
    static void key(int qtKey, Qt::KeyboardModifiers m, const QString& text = {})
    {
        QKeyEvent down(QEvent::KeyPress, qtKey, m, text);
        QCoreApplication::sendEvent(widget(), &down);
        QKeyEvent up(QEvent::KeyRelease, qtKey, m, text);
        QCoreApplication::sendEvent(widget(), &up);
        settle();
    }
    // The first entry with an action, depth first.
    static const Platform::PopupEntry* firstChoice(const std::vector<Platform::PopupEntry>& entries)
    {
        for (const auto& e : entries) {
            if (e.action && e.submenu.empty())
                return &e;
            if (const auto* inner = firstChoice(e.submenu))
                return inner;
        }
        return nullptr;
    }
    static std::u16string itemText() { return Component::EffectTextSettingComponent::findTextItem(*at(0), nullptr)->text; }
    // Focus in the editor with the caret (and selection) placed.
    static void place(int32_t selStart, int32_t selEnd)
    {
        auto& e = editor();
        e.setFocus(true);
        e.setSelection(selStart, selEnd, true);
        if (selStart == selEnd)
            e.selStart = e.selEnd = 0;
    }
};

TEST_F(TextSettingPane, FollowsTheFocusedTextObjectAndShowsItselfWhenAsked)
{
    runText("hello", [&] {
        // Hidden (an earlier run of this process may have left it shown): it holds nothing,
        // and with the option off a text object leaves it hidden.
        if (!pane().isHidden())
            Window::WindowService::get()->toggleClient(&pane());
        focus(at(1));
        focus(at(0));
        EXPECT_TRUE(pane().isHidden());
        EXPECT_FALSE(editor().hasTarget());

        // The option from the window menu: a text object now brings the pane up with its text.
        std::vector<Window::MenuEntry> menu;
        pane().addWindowMenu(menu);
        ASSERT_FALSE(menu.empty());
        ASSERT_EQ(menu.front().submenu.size(), 1u);
        EXPECT_FALSE(menu.front().submenu.front().checked);
        menu.front().submenu.front().action();
        EXPECT_EQ(pane().showWindowFocusTextObject, 1);
        focus(at(1));
        EXPECT_TRUE(pane().isHidden());
        focus(at(0));
        ASSERT_FALSE(pane().isHidden());
        ASSERT_TRUE(editor().hasTarget());
        EXPECT_EQ(editor().text, u"hello");
        EXPECT_TRUE(editor().enabled);

        // The same object again keeps caret and scroll; a figure empties and locks the editor.
        editor().setCaret(3);
        pane().loadTarget(at(0));
        EXPECT_EQ(editor().caret, 3);
        focus(at(1));
        EXPECT_FALSE(editor().hasTarget());
        EXPECT_TRUE(editor().text.empty());
        EXPECT_FALSE(editor().enabled);
        focus(at(0));
        EXPECT_EQ(editor().caret, 0);

        // An undo from elsewhere shows in the editor after its transaction.
        place(5, 5);
        editor().insertPhrase(u"!", u"");
        EXPECT_EQ(itemText(), u"hello!");
        Edit::EditService::get()->getUndoService()->undo();
        settle();
        EXPECT_EQ(editor().text, u"hello");

        // The settings window's text row opens the pane on its item and hands it the keys.
        Window::WindowService::get()->toggleClient(&pane());
        EXPECT_TRUE(pane().isHidden());
        pane().openItem(at(0));
        EXPECT_FALSE(pane().isHidden());
        EXPECT_TRUE(editor().hasTarget());
        EXPECT_TRUE(editor().focused);

        // Deleting the object empties the pane.
        Edit::EditCommand::deleteObject();
        settle();
        EXPECT_FALSE(editor().hasTarget());
        EXPECT_TRUE(editor().text.empty());

        // The option shows checked and goes off again (the settings file keeps it for the
        // next runs of this process).
        menu.clear();
        pane().addWindowMenu(menu);
        EXPECT_TRUE(menu.front().submenu.front().checked);
        menu.front().submenu.front().action();
        EXPECT_EQ(pane().showWindowFocusTextObject, 0);
    });
}

TEST_F(TextSettingPane, PhrasesWrapTheSelectionAndCompletionSelectsTheField)
{
    runText("abc", [&] {
        focus(at(0));
        show();
        ASSERT_TRUE(editor().hasTarget());

        // A phrase with an after text wraps the selection and selects the tag's parameters.
        place(0, 3);
        editor().insertPhrase(u"<#ff0000>", u"<#>");
        EXPECT_EQ(itemText(), u"<#ff0000>abc<#>");
        EXPECT_EQ(editor().selectedText(), u"ff0000");
        // A plain phrase is selected whole.
        place(15, 15);
        editor().insertPhrase(u"xy\nz", u"");
        EXPECT_EQ(itemText(), u"<#ff0000>abc<#>xy\nz");
        EXPECT_EQ(editor().selectedText(), u"xy\nz");

        // Ctrl+Space types no blank; in a colour tag's second field it selects that field for
        // the colour menu, in a third field it leaves the selection for the word menu.
        auto completeAt = [&](const std::u16string& text, int32_t caret) {
            editor().text = text;
            editor().commitEdit();
            place(caret, caret);
            key(Qt::Key_Space, Qt::ControlModifier, " ");
            EXPECT_EQ(itemText(), text);
            return editor().selectedText();
        };
        EXPECT_EQ(completeAt(u"<#ff0000,000000>", 11), u"000000");
        EXPECT_EQ(completeAt(u"<#ff0000,000000>", 3), u"ff0000");
        EXPECT_EQ(completeAt(u"<#ff0000,000000,1>", 17), u"");
        // Font tags: "@" in its only field, "s" in its second; its size field gets the word menu.
        EXPECT_EQ(completeAt(u"<@Noto Sans>", 4), u"Noto Sans");
        EXPECT_EQ(completeAt(u"<s24,Noto Sans>", 7), u"Noto Sans");
        EXPECT_EQ(completeAt(u"<s24,Noto Sans>", 3), u"");

        // Ctrl+keypad + and - wrap the selection in size tags.
        editor().text = u"ab";
        editor().commitEdit();
        place(0, 2);
        key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, "+");
        EXPECT_EQ(itemText(), u"<s+1>ab<s-1>");
        key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, "-");
        key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, "-");
        EXPECT_EQ(itemText(), u"<s-1>ab<s+1>");
        EXPECT_EQ(editor().selectedText(), u"ab");
        // Without a selection the nudge keys are taken and change nothing.
        place(0, 0);
        key(Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(itemText(), u"<s-1>ab<s+1>");

        // An input method's commit passes the input filter: variation selectors stay out.
        place(12, 12);
        QInputMethodEvent commit({}, {});
        commit.setCommitString(QString::fromStdU16String(u"葛\uFE00"));
        QCoreApplication::sendEvent(widget(), &commit);
        settle();
        EXPECT_EQ(itemText(), u"<s-1>ab<s+1>葛");
    });
}

TEST_F(TextSettingPane, TheWordColourAndFontMenusInsertWhatIsChosen)
{
    runText("abc", [&] {
        focus(at(0));
        show();
        ASSERT_TRUE(editor().hasTarget());

        // The installation's word list: "赤" wraps the selection in a colour tag pair. The
        // menu takes the keyboard while it is open; the editor keeps its selection for it.
        place(0, 3);
        auto focusOut = [](Qt::FocusReason reason) {
            QFocusEvent out(QEvent::FocusOut, reason);
            QCoreApplication::sendEvent(editor().window->widget(), &out);
            settle();
        };
        focusOut(Qt::PopupFocusReason);
        EXPECT_TRUE(editor().focused);
        EXPECT_EQ(editor().selectedText(), u"abc");
        const auto words = Window::popupEntries(editor().buildWordMenu());
        const auto red = std::find_if(words.begin(), words.end(),
            [](const auto& e) { return e.text.rfind(u"赤\t<#ff0000>", 0) == 0; });
        ASSERT_NE(red, words.end());
        red->action();
        EXPECT_EQ(itemText(), u"<#ff0000>abc<#>");
        EXPECT_EQ(editor().selectedText(), u"ff0000");
        // Another window taking the keyboard ends the editing there.
        focusOut(Qt::ActiveWindowFocusReason);
        EXPECT_FALSE(editor().focused);
        editor().setFocus(true);
        editor().setSelection(2, 8, false);

        // The context menu offers the colour menu only inside a colour field.
        std::vector<Platform::PopupEntry> context;
        editor().buildContextMenu(context);
        auto offered = [&](std::u16string_view text) {
            for (const auto& e : context)
                if (e.text == text)
                    return e.enabled;
            ADD_FAILURE() << "no entry";
            return false;
        };
        EXPECT_TRUE(offered(u"定型文"));
        EXPECT_TRUE(offered(u"色"));
        EXPECT_FALSE(offered(u"フォント"));

        // A font from the font menu replaces the font field.
        editor().text = u"<@x>";
        editor().commitEdit();
        place(2, 2);
        const auto fonts = Window::popupEntries(editor().buildCompletionMenu());
        const Platform::PopupEntry* font = firstChoice(fonts);
        ASSERT_TRUE(font);
        font->action();
        const std::u16string chosen = itemText();
        EXPECT_NE(chosen, u"<@x>");
        EXPECT_EQ(chosen.substr(0, 2), u"<@");
        EXPECT_EQ(editor().selectedText(), chosen.substr(2, chosen.size() - 3));

        // A preset colour replaces the colour field with its six lower-case hex digits.
        editor().text = u"<#zzzzzz>";
        editor().commitEdit();
        place(3, 3);
        const auto colours = Window::popupEntries(editor().buildCompletionMenu());
        EXPECT_EQ(editor().selectedText(), u"zzzzzz");
        const Platform::PopupEntry* colour = firstChoice(colours);
        ASSERT_TRUE(colour);
        colour->action();
        const std::u16string hex = editor().selectedText();
        EXPECT_EQ(itemText(), u"<#" + hex + u">");
        ASSERT_EQ(hex.size(), 6u);
        EXPECT_TRUE(std::all_of(hex.begin(), hex.end(),
            [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); }));
    });
}

TEST_F(TextSettingPane, AWordListInTheDefaultFolderReplacesTheInstallationsList)
{
    runText("", [&] {
        focus(at(0));
        show();
        // Read at the first word menu, not before.
        const std::u16string own = System::FileName::expand(u"%Default%/default.word");
        System::File::createDirectory(System::FileName::getDirectory(own));
        System::File::writeAtomically(own, "; mine\r\nmine|<#123456>|<#>\r\nno bar\r\n");
        const auto words = Window::popupEntries(editor().buildWordMenu());
        System::File::remove(own);
        ASSERT_EQ(words.size(), 1u);
        EXPECT_EQ(words.front().text, u"mine\t<#123456>");
        // Kept while the editor lives, though the file is gone.
        EXPECT_EQ(Window::popupEntries(editor().buildWordMenu()).size(), 1u);
    });
}

} // namespace
