// The settings pane's rows beyond numbers and checks (integers, layer ranges, texts,
// strings, files, scenes, choice buttons, fonts, masks), its effect clipboard and files
// dropped on a block, inside the running program.
#include "component/TimelineFixture.h"

#include <QImage>

#include "component/EffectItemButtonControl.h"
#include "component/EffectItemCheckControl.h"
#include "component/EffectItemFileControl.h"
#include "component/EffectItemIntegerControl.h"
#include "component/EffectItemNumberControl.h"
#include "component/EffectItemSceneControl.h"
#include "component/EffectItemSelectControl.h"
#include "component/EffectItemStringControl.h"
#include "component/EffectSetting.h"
#include "component/SettingComponent.h"
#include "control/ControlDraw.h"
#include "edit/EffectManager.h"
#include "effect/EffectDefine.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectService.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemString.h"
#include "system/Logger.h"
#include "window/ListBox.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

using namespace TimelineTest;
using Component::SettingComponent;

// Drives the settings pane's rows through their own handlers or through key events, inside a
// running program, and checks the stored effect items, the undo history and the shown text. The
// tests give runObjects a list of effect names per object; it builds a project text, runs it,
// focuses the first object and calls the body. In a body, row<>() finds what the user would touch
// and itemOf<>() finds the value behind it, so one is worked and the other read. The pane, its
// clipboard and the undo history are shared by the whole run, so steps must be undone newest
// first. Rows can be built again after a change or a new focus, so they are looked up anew after
// settle().
class SettingRows : public TimelineFixture {
public:
    // A small picture in the project's folder.
    std::u16string picture(const char* name)
    {
        const auto path = makeFolder() / name;
        QImage image(4, 4, QImage::Format_ARGB32);
        // A QImage made from a size alone has undefined pixels, so it is filled before it is
        // saved.
        image.fill(Qt::red);
        // No format is passed, so Qt takes it from the file's suffix; the name given must end in
        // one it knows, such as .png.
        image.save(QString::fromStdString(path.string()));
        return System::Utf8ToWide(path.string());
    }

    // One object per effect list, each on its own layer from layer 0, frames 0-599.
    void runObjects(const std::vector<std::vector<std::string>>& objects, const std::function<void()>& body)
    {
        std::string project = TestSupport::sceneHeader(640, 360);
        // The index is used for the first two arguments, so the list at index 1 gives object(1, 1,
        // 0, 599, ...), which the bodies reach as at(1).
        for (size_t i = 0; i < objects.size(); ++i)
            project += TestSupport::object(int(i), int(i), 0, 599, objects[i]);
        runProject(project, [&] {
            // The focus can only be set once the project is loaded, hence inside the run. The
            // settle() after it lets the pane build its blocks before the body looks for rows.
            Edit::EditService::get()->setFocusObject(at(0));
            settle();
            body();
        });
    }
};

namespace {

SettingComponent& settings() { return *System::Singleton<SettingComponent>::get(); }
Undo::UndoService& undo() { return *Edit::EditService::get()->getUndoService(); }

// Walks the blocks of the focused object in order and returns the first control that is of the
// type Row and whose item has the name. Controls without an item are passed over. It throws when
// nothing fits, so a body never works with a null row. The reference lasts only as long as the
// block that owns the control, so fetch it again after a rebuild.
template <class Row>
Row& row(std::u16string_view name)
{
    for (const auto& block : settings().blockList())
        for (const auto& c : block->controls)
            if (auto* r = dynamic_cast<Row*>(c.get()); r && r->getItem() && r->getItem()->name == name)
                return *r;
    throw std::runtime_error("no such row: " + System::WideToUtf8(std::u16string(name)));
}

// Reads the object itself and not the pane, so it also works for an object that is not in focus.
// An effect whose item of that name has another type is passed over, because the cast then gives
// null; the first effect that fits wins.
template <class Item>
Item& itemOf(const Edit::ObjectRef& object, std::u16string_view name)
{
    for (const auto& e : object->effects)
        if (auto* item = dynamic_cast<Item*>(e->findItem(name)))
            return *item;
    throw std::runtime_error("no such item");
}

// The names are copied into strings of their own, in the order of the effects, so a list taken
// before an edit can still be compared after effects were cut or pasted.
std::vector<std::u16string> effectNames(const Edit::ObjectRef& object)
{
    std::vector<std::u16string> names;
    for (const auto& e : object->effects)
        names.emplace_back(e->name);
    return names;
}

// Matches a part of a line, so a caller can give just the fixed words of a message that also holds
// a name.
bool logged(const std::string& text)
{
    for (const auto& line : System::Logger::get()->copyViewLines())
        if (line.text.find(text) != std::string::npos)
            return true;
    return false;
}

// A drag of a slider over several values: one interaction.
void drag(Control::SliderInputControl& slider, std::initializer_list<int32_t> raws)
{
    // The begin and end calls bracket the changes into one undo step. Drag {3, 4} from 1 and a
    // single undo leads from 4 straight back to 1, not to 3.
    slider.beginInteraction();
    for (int32_t raw : raws)
        slider.changeRaw(raw);
    slider.endInteraction();
}

} // namespace

TEST_F(SettingRows, IntegerRowsChangeTheFocusedObjectInOneStepPerDrag)
{
    runObjects({{"時間制御(オブジェクト)"}, {"時間制御(オブジェクト)"}}, [&] {
        // Both objects are selected but only the first has the focus, so the check on at(1) below
        // tells a change by focus from a change by selection.
        select({at(0), at(1)});
        settle();
        auto& repeat = row<Component::EffectItemIntegerControl>(u"繰り返し");
        drag(repeat.slider(), {3, 4});
        EXPECT_EQ(itemOf<Effect::EffectItemInteger>(at(0), u"繰り返し").value, 4);
        EXPECT_EQ(itemOf<Effect::EffectItemInteger>(at(1), u"繰り返し").value, 1) << "only the focused object";

        auto& range = row<Component::EffectItemLayerRangeControl>(u"対象レイヤー数");
        // The layer count starts at 0, as the undo below shows, and the slider carries this text
        // for that value.
        EXPECT_EQ(range.slider().zeroText, u"---");
        drag(range.slider(), {1, 2, 3});
        EXPECT_EQ(itemOf<Effect::EffectItemInteger>(at(0), u"対象レイヤー数").value, 3);
        // Five raw changes were made in two drags. The first undo takes the layer count from 3 to
        // 0 and leaves the repeat count at 4, the second takes that to 1, and then nothing is left
        // to undo.
        undo().undo();
        settle();
        EXPECT_EQ(itemOf<Effect::EffectItemInteger>(at(0), u"対象レイヤー数").value, 0);
        EXPECT_EQ(itemOf<Effect::EffectItemInteger>(at(0), u"繰り返し").value, 4);
        undo().undo();
        EXPECT_EQ(itemOf<Effect::EffectItemInteger>(at(0), u"繰り返し").value, 1);
        EXPECT_FALSE(undo().canUndo());
    });
    struct Case {
        double shown;
        // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, where cutting off or rounding
        // to even would give 2 and -2. 2.49 and -0.4 show that anything nearer to the smaller
        // number stays there.
        int32_t stored;
    } cases[] = {{2.5, 3}, {-2.5, -3}, {2.49, 2}, {-0.4, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Component::EffectItemIntegerControl::storedValue(c.shown), c.stored) << c.shown;
}

TEST_F(SettingRows, TextRowTypingAndInputMethod)
{
    runObjects({{"テキスト", "標準描画"}}, [&] {
        auto& text = row<Component::EffectItemTextControl>(u"テキスト");
        // This reference is kept across the undos below: they write the old text back into the
        // same item. The row is looked up again after settle() instead.
        auto& item = itemOf<Effect::EffectItemText>(at(0), u"テキスト");
        auto& editor = text.editor();
        editor.setFocus(true);
        // Each character reaches the item at once, without waiting for the focus to leave, and
        // makes an undo step of its own.
        editor.onChar(u'a');
        editor.onChar(u'b');
        EXPECT_EQ(item.text, u"ab");
        // The composition shows at the caret and is never written; the commit is one step.
        editor.onImePreedit(u"にほん");
        EXPECT_EQ(item.text, u"ab");
        EXPECT_EQ(editor.text, u"ab");
        // The two committed characters go in at the caret together, so the first undo below
        // removes both at once, while the next removes only the typed b.
        editor.onImeString(u"日本");
        EXPECT_EQ(item.text, u"ab日本");
        EXPECT_TRUE(editor.preedit.empty());
        undo().undo();
        EXPECT_EQ(item.text, u"ab");
        undo().undo();
        EXPECT_EQ(item.text, u"a");
        settle();

        // A change elsewhere of the same length shows at the next paint and is not written
        // over by the next key typed here.
        auto& again = row<Component::EffectItemTextControl>(u"テキスト");
        // The editor holds "ab" and the item is then set to "xy" behind the row's back. As both
        // are two long, comparing lengths would miss the change; only comparing the texts finds
        // it.
        again.editor().setText(u"ab");
        item.text = u"xy";
        again.draw();
        EXPECT_EQ(again.editor().text, u"xy");
        again.editor().setFocus(true);
        // With the caret after the second character the key gives "xyz". Had the editor kept its
        // old text, the key would have written "abz" over the change.
        again.editor().setCaret(2);
        again.editor().onChar(u'z');
        EXPECT_EQ(item.text, u"xyz");
    });
}

TEST_F(SettingRows, StringRowRefusesLineBreaksAndWritesOnlyChanges)
{
    runObjects({{"テキスト", "標準描画"}}, [&] {
        // No built-in effect has a one-line text; a script's string value is one.
        auto& effect = *at(0)->effects.front();
        // The item is a local that enters itself in the effect's item list, so the list points
        // into this body until the entry is taken out at the end.
        Effect::EffectItemString extra(&effect.items, u"名前", u"");
        // The present blocks were built before the extra item existed. They are dropped and built
        // again from the object so that a row for it appears.
        settings().clearBlocks();
        settings().onObjectChanged(at(0));
        auto& field = row<Component::EffectItemStringControl>(u"名前").editor();
        field.setFocus(true);
        // The break comes between b and c, so the result also shows that typing goes on after the
        // refusal.
        for (char16_t c : std::u16string(u"ab\rc"))
            field.onChar(c);
        EXPECT_EQ(extra.text, u"abc");
        int steps = 0;
        // Undoes until the history is empty and counts, so a step made without a change of text
        // would show up as a fourth.
        while (undo().canUndo()) {
            undo().undo();
            ++steps;
        }
        EXPECT_EQ(steps, 3) << "one step per character; the refused break makes none";
        EXPECT_EQ(extra.text, u"");
        // The order matters: first the rows that refer to the extra item go, then its entry at the
        // end of the list, and only then does the local itself end.
        settings().clearBlocks();
        effect.items.pop_back();
    });
}

TEST_F(SettingRows, ChoiceButtonsAndFonts)
{
    runObjects({{"テキスト", "標準描画"}}, [&] {
        auto& align = row<Component::EffectItemSelectButtonControl>(u"文字揃え");
        auto& item = itemOf<Effect::EffectItemSelectButton>(at(0), u"文字揃え");
        auto menu = align.choiceMenu();
        ASSERT_GE(menu.size(), 2u);
        // The stored value is 0, so the first entry carries the mark; the later checks compare
        // with 0 for the same reason.
        EXPECT_TRUE(menu[0].checked && menu[0].radio);
        // The action changes both the item and the caption at once; there is no settle() before
        // they are read.
        menu[1].action();
        EXPECT_EQ(align.button().caption, menu[1].text);
        EXPECT_NE(item.value, 0);
        undo().undo();
        EXPECT_EQ(item.value, 0);

        // The font menu marks the current font; another chosen there is stored, one step.
        {
            auto& font = row<Component::EffectItemFontSelectControl>(u"フォント");
            auto& fontItem = itemOf<Effect::EffectItemFontSelect>(at(0), u"フォント");
            const int32_t before = fontItem.value;
            // These are pointers into the entries of the menu below, so that menu must stay alive
            // and unchanged while they are used.
            std::vector<const Window::MenuEntry*> fonts;
            // The lambda calls itself for submenus, which it can only do through a named
            // std::function that it captures by reference.
            std::function<void(const std::vector<Window::MenuEntry>&)> collect = [&](const auto& entries) {
                for (const auto& e : entries) {
                    // Only entries with an action can be chosen, so a heading that just opens a
                    // submenu is not counted as a font, but its submenu is still walked.
                    if (e.action)
                        fonts.push_back(&e);
                    collect(e.submenu);
                }
            };
            const auto menu = font.fontMenu();
            collect(menu);
            ASSERT_GE(fonts.size(), 2u);
            const auto marked = std::count_if(fonts.begin(), fonts.end(), [](auto* e) { return e->checked; });
            EXPECT_EQ(marked, 1);
            // At least two fonts and a single mark mean that there is an unmarked one for the
            // search to return.
            const auto* other = *std::find_if(fonts.begin(), fonts.end(), [](auto* e) { return !e->checked; });
            other->action();
            EXPECT_NE(fontItem.value, before);
            EXPECT_EQ(std::u16string(fontItem.selectedName()), other->text);
            undo().undo();
            EXPECT_EQ(fontItem.value, before);
            settle();
        }

        // A font the menu names that the list lacks takes the default font, with a warning.
        auto& font = row<Component::EffectItemFontSelectControl>(u"フォント");
        auto& fontItem = itemOf<Effect::EffectItemFontSelect>(at(0), u"フォント");
        // Set directly on the item, past the row, so the button shows the name only after
        // reload().
        fontItem.unlisted = u"Not Installed Sans";
        font.reload();
        EXPECT_EQ(font.button().caption, u"Not Installed Sans");
        font.chooseFont(u"Not Installed Sans");
        EXPECT_EQ(fontItem.value, Effect::EffectItemFontSelect::defaultFontPosition());
        EXPECT_TRUE(fontItem.unlisted.empty());
        EXPECT_TRUE(logged("is not in the font list"));
    });
}

TEST_F(SettingRows, FileRowAndDropOnTheBlock)
{
    runObjects({{"画像ファイル", "標準描画"}, {"テキスト", "標準描画"}}, [&] {
        // The image input opens what it is given; a file it cannot read is not kept.
        const std::u16string a = picture("a.png"), b = picture("b.png");
        auto& file = row<Component::EffectItemFileControl>(u"ファイル");
        auto& item = itemOf<Effect::EffectItemFile>(at(0), u"ファイル");
        EXPECT_EQ(file.valueField().text, u"未選択");
        // The clear action is offered only while a path is set: the filter says no here and yes
        // once a file was taken.
        EXPECT_FALSE(file.valueField().clearFilter(file.valueField()));
        file.updateFile(a);
        EXPECT_EQ(item.path, a);
        // The field shows only the last part of the path, while the item keeps all of it.
        EXPECT_EQ(file.valueField().text, u"a.png");
        EXPECT_TRUE(file.valueField().clearFilter(file.valueField()));
        file.valueField().onClear(file.valueField());
        EXPECT_EQ(item.path, u"");
        EXPECT_EQ(file.valueField().text, u"未選択");
        // Clearing is a step like any other, so undo brings the path back; it also puts the item
        // at a for the drop below.
        undo().undo();
        EXPECT_EQ(item.path, a);
        settle();

        auto& block = *settings().blockList().front();
        Window::FileDropRecord refused{{u"/tmp/notes.txt"}, false};
        // Both calls must refuse: the drop decides for itself and does not lean on an earlier
        // answer to the drag.
        EXPECT_FALSE(block.onFileDragOver(0, 0, refused));
        EXPECT_FALSE(block.onFileDrop(0, 0, refused));
        Window::FileDropRecord image{{b}, false};
        // The answer is given twice, as the return value and as the accepted flag set in the
        // record, which was passed in as false.
        EXPECT_TRUE(block.onFileDragOver(0, 0, image));
        EXPECT_TRUE(image.accepted);
        EXPECT_EQ(Window::ToolTips::shownText(), u"ファイルを設定");
        EXPECT_TRUE(block.onFileDrop(0, 0, image));
        EXPECT_EQ(item.path, b);
        undo().undo();
        EXPECT_EQ(item.path, a);

        // A block without a file row takes nothing.
        Edit::EditService::get()->setFocusObject(at(1));
        settle();
        // This is the same picture that the first object's block took, so the refusal comes from
        // the block and not from the file.
        Window::FileDropRecord text{{b}, false};
        EXPECT_FALSE(settings().blockList().front()->onFileDragOver(0, 0, text));
    });
}

TEST_F(SettingRows, SceneRowOffersOnlyOtherScenes)
{
    runObjects({{"シーン", "標準描画"}}, [&] {
        auto& scene = row<Component::EffectItemSceneControl>(u"シーン");
        EXPECT_EQ(scene.text(), u"未選択");
        // Only the root scene, which is the current one: no menu, a tip instead.
        EXPECT_TRUE(scene.sceneMenu().empty());
        scene.showSceneMenu();
        EXPECT_EQ(Window::ToolTips::shownText(), u"シーンを追加すると表示されます");
        auto& project = Edit::EditService::get()->getProject();
        // With its name emptied, the scene is listed by its number, so scene 3 reads "Scene3".
        project.getOrCreateScene(3)->name.clear();
        auto menu = scene.sceneMenu();
        // The project now has two scenes, but the current one is left out of the menu, which
        // leaves one entry.
        ASSERT_EQ(menu.size(), 1u);
        EXPECT_EQ(menu[0].text, u"Scene3");
        // The scene input asks for the rows to be built again: the row goes with its
        // transaction, and nothing may touch it after.
        menu[0].action();
        settle();
        EXPECT_EQ(itemOf<Effect::EffectItemScene>(at(0), u"シーン").value, 3);
        EXPECT_EQ(row<Component::EffectItemSceneControl>(u"シーン").text(), u"Scene3");
        undo().undo();
        EXPECT_EQ(itemOf<Effect::EffectItemScene>(at(0), u"シーン").value, 0);
    });
}

TEST_F(SettingRows, ClipboardCutAfterAndPasteKeepOrderInOneStep)
{
    runObjects({{"図形", "ぼかし", "縁取り", "標準描画"}, {"図形", "標準描画"}}, [&] {
        const auto before0 = effectNames(at(0));
        // Four effects make three blocks: the final drawing effect has none of its own. Index 1 is
        // therefore the blur and index 2 the effect after it.
        ASSERT_EQ(settings().blockList().size(), 3u);
        auto menu = settings().blockList()[1]->contextMenu();
        // Takes the effect of this block and the filters after it. The drawing effect stays on the
        // object although it comes last in the list.
        settings().blockList()[1]->cutAfterEffect();
        settle();
        ASSERT_EQ(settings().clipboard.size(), 2u);
        EXPECT_EQ(std::u16string(settings().clipboard[0]->name), u"ぼかし");
        EXPECT_EQ(std::u16string(settings().clipboard[1]->name), u"縁取り");
        EXPECT_EQ(effectNames(at(0)), (std::vector<std::u16string>{u"図形", u"標準描画"}));

        Edit::EditService::get()->setFocusObject(at(1));
        settle();
        // Pasting puts the effects at the end of the list, after the drawing effect, in the order
        // they had on the clipboard.
        settings().blockList().front()->pasteEffect();
        settle();
        EXPECT_EQ(effectNames(at(1)), (std::vector<std::u16string>{u"図形", u"標準描画", u"ぼかし", u"縁取り"}));
        // One undo removes both pasted effects. The next one restores the cut on the first object
        // although the second has the focus, since the history belongs to the project and not to
        // an object.
        undo().undo();
        EXPECT_EQ(effectNames(at(1)), (std::vector<std::u16string>{u"図形", u"標準描画"}));
        undo().undo();
        EXPECT_EQ(effectNames(at(0)), before0);
    });
}

TEST_F(SettingRows, CopyHoldsTheValueThenCopyAfterFollowsIt)
{
    runObjects({{"図形", "ぼかし", "標準描画"}, {"図形", "標準描画"}}, [&] {
        // The return type is written out because a lambda would otherwise return a copy of the
        // item, and the writes below would be lost.
        auto blur = [](const Edit::ObjectRef& o) -> Effect::EffectItemNumber& {
            return itemOf<Effect::EffectItemNumber>(o, u"範囲");
        };
        auto& first = *settings().blockList()[1];
        ASSERT_EQ(std::u16string(first.effect->name), u"ぼかし");
        first.copyEffect();
        // Written directly to the item, so it makes no undo step; the undo below therefore removes
        // the paste and not this change.
        blur(at(0)).values.at(0) = 70;
        Edit::EditService::get()->setFocusObject(at(1));
        settle();
        settings().blockList().front()->pasteEffect();
        settle();
        EXPECT_NE(blur(at(1)).values.at(0), 70) << "a copy holds the value of the moment";
        // Takes the first pasted blur away again, so that the count of three effects at the end
        // comes from the second paste alone.
        undo().undo();

        Edit::EditService::get()->setFocusObject(at(0));
        settle();
        settings().blockList()[1]->copyAfterEffect();
        // Changed after the copy was taken, and still the value that arrives on the second object.
        blur(at(0)).values.at(0) = 90;
        // An entry whose definition went away is skipped with a warning; the others paste.
        auto gone = settings().blockList()[1]->effect->clone();
        gone->name = u"登録されていない効果";
        settings().clipboard.push_back(gone);
        Edit::EditService::get()->setFocusObject(at(1));
        settle();
        settings().blockList().front()->pasteEffect();
        settle();
        EXPECT_EQ(blur(at(1)).values.at(0), 90) << "copy-after holds the effect itself";
        EXPECT_EQ(effectNames(at(1)).size(), 3u);
        EXPECT_TRUE(logged("is not registered; not pasted."));
    });
}

TEST_F(SettingRows, PasteSkipsFiltersOfAnotherMediaKind)
{
    runObjects({{"図形", "標準描画"}, {"音声ファイル", "音声再生", "音量調整"}}, [&] {
        Edit::EditService::get()->setFocusObject(at(1));
        settle();
        // The input and the playback effect share the front block, so index 1 is the volume
        // filter.
        ASSERT_EQ(settings().blockList().size(), 2u);
        settings().blockList()[1]->copyEffect();
        ASSERT_EQ(settings().clipboard.size(), 1u);
        Edit::EditService::get()->setFocusObject(at(0));
        settle();
        // The clipboard holds one audio filter and the target is a figure, so the paste leaves its
        // effects as they were.
        settings().blockList().front()->pasteEffect();
        EXPECT_EQ(effectNames(at(0)), (std::vector<std::u16string>{u"図形", u"標準描画"}));
        // Copy is offered for filters only.
        auto menu = settings().blockList().front()->contextMenu();
        for (const auto& e : menu) {
            if (e.text == u"コピー" || e.text == u"以降をコピー") {
                EXPECT_FALSE(e.enabled) << System::WideToUtf8(e.text);
            }
        }
    });
}

TEST_F(SettingRows, ShiftTabGoesBackThroughTheBlockFields)
{
    runObjects({{"図形", "標準描画"}}, [&] {
        auto& x = row<Component::EffectItemNumberControl>(u"X").startSlider();
        auto& y = row<Component::EffectItemNumberControl>(u"Y").startSlider();
        // The focus starts on the later of the two fields, so going back has to end on X.
        y.field().setFocus(true);
        ASSERT_TRUE(y.field().focused);
        // Qt reports Tab with Shift as a key of its own, Key_Backtab. The event goes to the
        // window's widget, so it takes the same way as a real key press and is not handed to the
        // field directly.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier, u"\t"_qs);
        QCoreApplication::sendEvent(y.field().window->widget(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Backtab, Qt::ShiftModifier, u"\t"_qs);
        QCoreApplication::sendEvent(y.field().window->widget(), &release);
        settle();
        EXPECT_TRUE(x.field().focused);
        EXPECT_FALSE(y.field().focused);
    });
}

TEST_F(SettingRows, KeypadDecimalTypesAPointInNumberFields)
{
    runObjects({{"図形", "標準描画"}}, [&] {
        auto& x = row<Component::EffectItemNumberControl>(u"X").startSlider();
        x.field().setFocus(true);
        x.field().setText(u"1");
        // The caret stands behind the 1, so the typed sign follows it.
        x.field().setCaret(1);
        // A German layout sends a comma with the keypad's decimal key.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Period, Qt::KeypadModifier, u","_qs);
        QCoreApplication::sendEvent(x.field().window->widget(), &press);
        settle();
        EXPECT_EQ(x.field().text, u"1.");
    });
}

TEST_F(SettingRows, ButtonsShareALine)
{
    runObjects({{"音声波形表示", "標準描画"}}, [&] {
        auto& preset = row<Component::EffectItemButtonControl>(u"波形のプリセット");
        auto& spectrum = row<Component::EffectItemCheckButtonControl>(u"スペクトラム表示");
        auto& mirror = row<Component::EffectItemCheckButtonControl>(u"ミラー表示");
        const auto& block = *settings().blockList().front();
        // One line: the same top, each about a third of the block, side by side.
        EXPECT_EQ(preset.fullRect.y, spectrum.fullRect.y);
        EXPECT_EQ(preset.fullRect.y, mirror.fullRect.y);
        // The tolerance leaves room for a block width that does not divide evenly by three.
        EXPECT_NEAR(preset.fullRect.width, block.fullRect.width / 3, 2);
        EXPECT_NEAR(spectrum.fullRect.x, block.fullRect.x + block.fullRect.width / 3, 2);
        // The first is inset by the margin on the left, the others not; all end one margin
        // before their share's right edge.
        EXPECT_EQ(preset.button().fullRect.x, preset.fullRect.x + preset.margin);
        EXPECT_EQ(spectrum.check().fullRect.x, spectrum.fullRect.x);
        EXPECT_EQ(mirror.check().fullRect.x + mirror.check().fullRect.width,
            mirror.fullRect.x + mirror.fullRect.width - mirror.margin);
        // The next row starts below them.
        const auto& resolution = row<Component::EffectItemIntegerControl>(u"横解像度");
        EXPECT_GE(resolution.fullRect.y, preset.fullRect.y + preset.fullRect.height);

        // The handler turns the check on from its off state in one step, which the undo below
        // takes back.
        spectrum.pressHandler();
        EXPECT_TRUE(itemOf<Effect::EffectItemCheck>(at(0), u"スペクトラム表示").value);
        undo().undo();
        EXPECT_FALSE(itemOf<Effect::EffectItemCheck>(at(0), u"スペクトラム表示").value);
    });
}

TEST_F(SettingRows, MaskSourcesAndTheSceneLengthCheck)
{
    runObjects({{"図形", "マスク", "標準描画"}}, [&] {
        using Mask = Component::EffectItemMaskSelectControl;
        // The two items are held for the whole body, while the mask row is looked up at each use,
        // because choosing a source can build the rows again.
        auto& mask = itemOf<Effect::EffectItemMaskSelect>(at(0), u"マスクの種類");
        auto& lengthCheck = itemOf<Effect::EffectItemCheck>(at(0), u"シーンの長さを合わせる");
        // Only the root scene, the current one: the file choice alone, no separator.
        auto menu = row<Mask>(u"マスクの種類").sourceMenu();
        ASSERT_EQ(menu.size(), 1u);
        EXPECT_EQ(menu[0].text, u"ファイルから選択");
        // The scene-length check means something only for a scene mask: greyed, not gone,
        // and a press on it changes nothing.
        {
            auto& length = row<Component::EffectItemCheckControl>(u"シーンの長さを合わせる");
            EXPECT_FALSE(length.check().enabled);
            const bool before = lengthCheck.value;
            length.pressHandler();
            EXPECT_EQ(lengthCheck.value, before);
        }

        // The wheel over the open list applies an entry per notch, one step each, and
        // each notch is one change the panes hear of.
        const int32_t first = mask.figure;
        row<Mask>(u"マスクの種類").openList();
        ASSERT_TRUE(Window::ListBox::isOpen());
        int changes = 0;
        auto* events = Event::EventService::get();
        // The address of the counter serves as the listener's key. It is removed under the same
        // key before the undos start, so they do not count, and before the counter itself goes.
        events->addListener<Event::kObjectsChanged>(&changes, [&changes](const Event::ObjectRef&) { ++changes; });
        for (int i = 0; i < 3; ++i)
            row<Mask>(u"マスクの種類").button().onWheel(row<Mask>(u"マスクの種類").button(), -120);
        events->removeListeners(&changes);
        EXPECT_EQ(changes, 3);
        Window::ListBox::close();
        EXPECT_NE(mask.figure, first);
        undo().undo();
        undo().undo();
        // After two of three undos the figure must still differ from the first; had the notches
        // been joined into one step, it would be back already.
        EXPECT_NE(mask.figure, first) << "three notches, three steps";
        undo().undo();
        EXPECT_EQ(mask.figure, first);
        EXPECT_FALSE(undo().canUndo());
        settle();

        // A picture: figure and scene both cleared, the file's name shown.
        const std::u16string picture = this->picture("mask.png");
        row<Mask>(u"マスクの種類").updateFile(picture);
        settle();
        // The value -1 means that this kind of source is not in use. With both at -1 only the file
        // is left.
        EXPECT_EQ(mask.figure, -1);
        EXPECT_EQ(mask.scene, -1);
        EXPECT_EQ(row<Mask>(u"マスクの種類").button().caption, u"mask.png");

        // Another scene: offered after a separator; choosing it shows the length check.
        Edit::EditService::get()->getProject().getOrCreateScene(2)->name = u"背景";
        menu = row<Mask>(u"マスクの種類").sourceMenu();
        // The three entries are the file choice, the separator and the new scene; the current
        // scene is not listed.
        ASSERT_EQ(menu.size(), 3u);
        EXPECT_TRUE(menu[1].separator);
        EXPECT_EQ(menu[2].text, u"背景");
        menu[2].action();
        settle();
        EXPECT_EQ(mask.scene, 2);
        EXPECT_EQ(row<Mask>(u"マスクの種類").button().caption, u"背景");
        EXPECT_TRUE(row<Component::EffectItemCheckControl>(u"シーンの長さを合わせる").check().enabled);
    });
}

TEST_F(SettingRows, FigureRowTakesAnEntryOrAnSvgFile)
{
    runObjects({{"図形", "標準描画"}}, [&] {
        using Figure = Component::EffectItemComboFileControl;
        auto& figure = itemOf<Effect::EffectItemComboFile>(at(0), u"図形の種類");
        EXPECT_EQ(row<Figure>(u"図形の種類").button().caption, std::u16string(figure.list->nameOf(figure.selected)));
        const auto svg = makeFolder() / "star.svg";
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before it is dropped.
        std::ofstream(svg) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                              "<rect width=\"10\" height=\"10\" fill=\"red\"/></svg>";
        const std::u16string path = System::Utf8ToWide(svg.string());
        auto& block = *settings().blockList().front();
        Window::FileDropRecord png{{picture("p.png")}, false};
        EXPECT_FALSE(block.onFileDragOver(0, 0, png)) << "the figure takes SVG files only";
        Window::FileDropRecord drop{{path}, false};
        ASSERT_TRUE(block.onFileDrop(0, 0, drop));
        settle();
        EXPECT_EQ(figure.selected, -1);
        EXPECT_EQ(figure.path, path);
        EXPECT_EQ(row<Figure>(u"図形の種類").button().caption, u"star.svg");
        // An entry chosen afterwards clears the file.
        const int32_t key = figure.list->firstValue();
        // The choice replaces the file in one step, so a single undo brings the path back.
        row<Figure>(u"図形の種類").select(key);
        settle();
        EXPECT_EQ(figure.selected, key);
        EXPECT_TRUE(figure.path.empty());
        undo().undo();
        EXPECT_EQ(figure.path, path);
    });
}

TEST_F(SettingRows, UndoKeysInATextRowUndoOnlyItsOwnTyping)
{
    runObjects({{"テキスト", "標準描画"}}, [&] {
        auto& item = itemOf<Effect::EffectItemText>(at(0), u"テキスト");
        // Sends a full key stroke through the window's widget, so shortcuts and typing are told
        // apart as in real use. The editor is looked up for each stroke, because an undo may have
        // built the rows again.
        auto type = [&](int qtKey, Qt::KeyboardModifiers m, const QString& text) {
            auto& editor = row<Component::EffectItemTextControl>(u"テキスト").editor();
            QWidget* target = editor.window->widget();
            QKeyEvent down(QEvent::KeyPress, qtKey, m, text);
            QCoreApplication::sendEvent(target, &down);
            QKeyEvent up(QEvent::KeyRelease, qtKey, m, text);
            QCoreApplication::sendEvent(target, &up);
        };
        row<Component::EffectItemTextControl>(u"テキスト").editor().setFocus(true);
        // Key code 0 with a text stands for plain typing; only the text matters here.
        type(0, Qt::NoModifier, "a");
        type(0, Qt::NoModifier, "b");
        ASSERT_EQ(item.text, u"ab");
        // With Ctrl held, a letter arrives as its place in the alphabet, so Z carries the
        // character 26. It must act as a shortcut and not end up in the text.
        type(Qt::Key_Z, Qt::ControlModifier, QString(QChar(26)));
        EXPECT_EQ(item.text, u"a");
        EXPECT_EQ(row<Component::EffectItemTextControl>(u"テキスト").editor().text, u"a");
        type(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(26)));
        EXPECT_EQ(item.text, u"ab");

        // After an edit elsewhere the key does nothing here, and the editor does not undo
        // on its own either.
        auto& size = row<Component::EffectItemNumberControl>(u"サイズ").startSlider();
        size.beginInteraction();
        // The raw value is widened before the addition, so the sum is formed in 64 bits. This drag
        // puts a step that is not the text's on top of the history.
        size.changeRaw(int64_t(size.raw) + 100);
        size.endInteraction();
        settle();
        row<Component::EffectItemTextControl>(u"テキスト").editor().setFocus(true);
        type(Qt::Key_Z, Qt::ControlModifier, QString(QChar(26)));
        EXPECT_EQ(item.text, u"ab");
        EXPECT_EQ(row<Component::EffectItemTextControl>(u"テキスト").editor().text, u"ab");
        // The step of the size change is still there: the key was ignored and did not undo it from
        // within the text row.
        EXPECT_TRUE(undo().canUndo());
    });
}

TEST_F(SettingRows, EveryRegisteredEffectBuildsAndReloadsItsRows)
{
    // Built-in inputs and controls, one object each, and every video filter after a figure.
    std::vector<std::string> objects, filters;
    {
        // The effect list is the service's; it only exists inside a run, so a first run
        // reads it and a second shows the objects.
        runObjects({{"図形", "標準描画"}}, [&] {
            for (auto* entry : Effect::EffectService::get()->getEffectList(0, 0, 0)) {
                // The list can hold entries of other kinds, which the cast turns into null and the
                // loop passes over.
                auto* define = dynamic_cast<Effect::EffectDefine*>(entry);
                if (!define)
                    continue;
                const std::string name = System::WideToUtf8(define->getName());
                if (define->getType() == Effect::EffectBase::kInput || define->getType() == Effect::EffectBase::kControl)
                    objects.push_back(name);
                else if (define->getType() == Effect::EffectBase::kFilter
                    && Edit::EffectManager::isCompatible(Effect::EffectBase::kVideo, define->getMedia()))
                    filters.push_back(name);
            }
        });
    }
    ASSERT_FALSE(objects.empty());
    ASSERT_FALSE(filters.empty());
    std::vector<std::vector<std::string>> layers;
    // Layer 0 gets the figure, then every kept filter, then the drawing effect; each input or
    // control follows alone on a layer of its own, from layer 1.
    std::vector<std::string> figure{"図形"};
    figure.insert(figure.end(), filters.begin(), filters.end());
    figure.push_back("標準描画");
    layers.push_back(figure);
    for (const auto& name : objects)
        layers.push_back({name});
    // A test has one fixture, so the first run is taken down by hand before the second starts.
    // GoogleTest calls TearDown once more after the test, so it must stand being called twice.
    TearDown();
    folder.clear();
    std::string project = TestSupport::sceneHeader(640, 360);
    for (size_t i = 0; i < layers.size(); ++i)
        project += TestSupport::object(int(i), int(i), 0, 599, layers[i]);
    runProject(project, [&] {
        // The figure has to load, as it carries all the filters. On the other layers an effect may
        // leave no object, and the loop skips those.
        ASSERT_FALSE(scene().getLayerEntry(0).objects.empty()) << "the figure with every filter";
        for (size_t layer = 0; layer < layers.size(); ++layer) {
            // Adds the layer's first effect to each failure message below; without it a failing
            // reload would not tell which effect it belongs to.
            SCOPED_TRACE(layers[layer].front());
            auto& entry = scene().getLayerEntry(int(layer));
            if (entry.objects.empty())
                continue;
            Edit::EditService::get()->setFocusObject(entry.objects.front());
            settle();
            ASSERT_FALSE(settings().blockList().empty());
            for (const auto& block : settings().blockList())
                for (const auto& c : block->controls)
                    EXPECT_NO_THROW(c->reload());
            settings().draw();
        }
    });
}

TEST_F(SettingRows, AOneSliderNumberRowShowsAndTakesTheMouseOnlyWithItsNameAndItsSlider)
{
    // Lines after the effect's name set its items, so X starts at 200.00, the text checked at the
    // end.
    runObjects({{"図形", "標準描画\nX=200.00"}}, [&] {
        auto& x = row<Component::EffectItemNumberControl>(u"X");
        ASSERT_FALSE(x.endSlider().visible);
        auto* mouse = Window::WindowMouseService::get();
        // Asks which control lies at the middle of a rectangle: x 10 and width 40 ask at 30. The
        // service is released after each question so that one does not affect the next.
        auto hit = [&](const Window::Rect& r) {
            Window::WindowMouse* found = mouse->hitTest(x.window, r.x + r.width / 2, r.y + r.height / 2);
            mouse->releaseBusy();
            return found;
        };
        // The hidden end slider spans the row: its parts neither draw nor take the mouse.
        EXPECT_FALSE(Control::isDrawable(x.endSlider().bar()));
        EXPECT_EQ(hit(x.headerButton().fullRect), &x.headerButton());
        // Compares addresses, so the very bar of the start slider must be found, not the end
        // slider's bar lying over the same place.
        EXPECT_EQ(hit(x.startSlider().bar().fullRect), &x.startSlider().bar());
        EXPECT_EQ(x.startSlider().valueText, u"200.00");
    });
}
