// The settings pane inside the program's own start-up, driven with synthetic Qt input on
// the main window: after each step the project is saved and compared, as an INI document,
// with the file before it; undo gives that file back and redo the step's file.
#include <gtest/gtest.h>

#include <QImage>
#include <QInputMethodEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <fstream>

#include "component/EffectItemButtonControl.h"
#include "component/EffectItemFileControl.h"
#include "component/EffectItemIntegerControl.h"
#include "component/EffectItemStringControl.h"
#include "app/SettingProgramFixture.h"

namespace {

using SettingTest::changes;
using SettingTest::Document;
using SettingTest::SettingProgram;

TEST_F(SettingProgram, SliderDragAndTypedValuesReachBothSelectedObjects)
{
    run({{0, 0, 599}, {1, 0, 599}}, [&] {
        auto* edit = Edit::EditService::get();
        edit->setFocusObject(at(0));
        settle();
        // 1. The block of the figure and its output, X the first row.
        ASSERT_FALSE(settings().isHidden());
        ASSERT_EQ(settings().blockList().size(), 1u);
        const auto& block = *settings().blockList().front();
        EXPECT_EQ(block.controls.front()->getItem()->name, u"X");
        edit->addToSelection(at(0), false);
        edit->addToSelection(at(1), false);

        // 2. A drag of 10 px to the right on X's bar, one unit per pixel: the settings
        // window's fixed amount, which every slider reads when it is pressed.
        const Document start = saved();
        const SettingTest::SliderAmountKept kept{settings()};
        settings().sliderMoveMode = 0;
        settings().sliderMoveRatio = 100;
        auto& slider = row(u"X").startSlider();
        slider.updateDragUnits();
        const QPointF bar = middle(slider.bar().fullRect);
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouseAt(QEvent::MouseMove, bar, Qt::NoButton);
        mouseAt(QEvent::MouseButtonPress, bar, Qt::LeftButton, Qt::LeftButton);
        for (int dx = 1; dx <= 10; ++dx)
            mouseAt(QEvent::MouseMove, bar + QPointF(dx, 0), Qt::LeftButton);
        mouseAt(QEvent::MouseButtonRelease, bar + QPointF(10, 0), Qt::NoButton, Qt::LeftButton);
        settle();
        const Document dragged = saved();
        EXPECT_EQ(changes(start, dragged), (Document{{"0.1/X", "10.00"}, {"1.1/X", "10.00"}}));
        checkUndoRedo(start, dragged);

        // 3. A click without a drag opens the field: 12.5 and Enter, one step.
        auto typeInto = [&](const QString& text) {
            auto& s = row(u"X").startSlider();
            const QPointF p = middle(s.bar().fullRect);
            Window::WindowMouseService::get()->lastPressPoint = -1;
            mouseAt(QEvent::MouseMove, p, Qt::NoButton);
            mouseAt(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
            mouseAt(QEvent::MouseButtonRelease, p, Qt::NoButton, Qt::LeftButton);
            settle();
            if (!text.isEmpty()) {
                key(Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
                key(Qt::Key_Backspace, "\b");
                typeText(text);
            }
            return middle(s.field().fullRect);
        };
        typeInto("12.5");
        key(Qt::Key_Return, "\r");
        settle();
        const Document typed = saved();
        EXPECT_EQ(changes(dragged, typed), (Document{{"0.1/X", "12.50"}, {"1.1/X", "12.50"}}));
        checkUndoRedo(dragged, typed);

        // Three wheel notches toward the user in the open field add three steps.
        const QPointF field = typeInto("");
        for (int i = 0; i < 3; ++i)
            wheelTowardUser(field);
        key(Qt::Key_Return, "\r");
        settle();
        const Document wheeled = saved();
        EXPECT_EQ(changes(typed, wheeled), (Document{{"0.1/X", "12.53"}, {"1.1/X", "12.53"}}));

        // 4. X's header: "直線移動" moves X, Y and Z together (their group is on), in both.
        const auto menu = row(u"X").movementMenu();
        const auto* linear = menuEntry(menu, u"直線移動");
        ASSERT_TRUE(linear && linear->action);
        linear->action();
        settle();
        const Document moved = saved();
        EXPECT_EQ(changes(wheeled, moved), (Document{{"0.1/X", "12.53,12.53,直線移動,0"},
                                               {"0.1/Y", "0.00,0.00,直線移動,0"}, {"0.1/Z", "0.00,0.00,直線移動,0"},
                                               {"1.1/X", "12.53,12.53,直線移動,0"},
                                               {"1.1/Y", "0.00,0.00,直線移動,0"}, {"1.1/Z", "0.00,0.00,直線移動,0"}}));
        EXPECT_TRUE(logHas("set move type [直線移動] layer=0 frame=0"));
        checkUndoRedo(wheeled, moved);
        // The rows were built again: X now shows the start and end of its section.
        EXPECT_TRUE(row(u"X").endSlider().visible);

        // 5. The add-filter button's "ぼかし" appends a blur with its defaults; its block's
        // "フィルタ効果を削除" takes it away again.
        EXPECT_TRUE(settings().header().addFilterButton().enabled);
        const auto filters = settings().header().filterMenu();
        const auto* blur = menuEntry(filters, u"ぼかし");
        ASSERT_TRUE(blur && blur->action);
        blur->action();
        settle();
        const Document blurred = saved();
        const auto added = changes(moved, blurred);
        ASSERT_TRUE(added.count("0.2/effect.name"));
        EXPECT_EQ(added.at("0.2/effect.name"), "ぼかし");
        for (const auto& [k, v] : added)
            EXPECT_EQ(k.rfind("0.2/", 0), 0u) << k << " changed outside the new filter";
        EXPECT_TRUE(logHas("set effect [ぼかし] layer=0 frame=0"));
        ASSERT_EQ(settings().blockList().size(), 2u);
        const auto blockMenu = settings().blockList().back()->contextMenu();
        const auto* remove = menuEntry(blockMenu, u"フィルタ効果を削除");
        ASSERT_TRUE(remove && remove->action);
        remove->action();
        settle();
        EXPECT_EQ(changes(moved, saved()), Document{});
        EXPECT_TRUE(logHas("remove effect [ぼかし] layer=0 frame=0"));
        EXPECT_EQ(settings().blockList().size(), 1u);

        // 6. The "色" row's hex field: ff8000 in both objects, one step; the row reads it back.
        auto* colour = colourRow();
        ASSERT_TRUE(colour);
        auto typeHex = [&](const QString& text) {
            auto& entry = colourRow()->hexEntry();
            const QPointF p = middle(entry.display().fullRect);
            Window::WindowMouseService::get()->lastPressPoint = -1;
            mouseAt(QEvent::MouseMove, p, Qt::NoButton);
            mouseAt(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
            mouseAt(QEvent::MouseButtonRelease, p, Qt::NoButton, Qt::LeftButton);
            settle();
            key(Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
            key(Qt::Key_Backspace, "\b");
            typeText(text);
            key(Qt::Key_Return, "\r");
            settle();
        };
        const Document beforeColour = saved();
        typeHex("ff8000");
        const Document coloured = saved();
        EXPECT_EQ(changes(beforeColour, coloured), (Document{{"0.0/色", "ff8000"}, {"1.0/色", "ff8000"}}));
        EXPECT_EQ(colourRow()->componentText(), u"255,128,0");
        checkUndoRedo(beforeColour, coloured);
        // An emptied field cannot take the colour away from an item that must have one.
        typeHex("");
        EXPECT_EQ(changes(coloured, saved()), Document{});
        EXPECT_EQ(colourRow()->componentText(), u"255,128,0");
    });
}

TEST_F(SettingProgram, EachNewRowKindClipboardAndDropChangeOnlyTheirKeys)
{
    std::string project = TestSupport::sceneHeader(640, 360);
    project += TestSupport::object(0, 0, 0, 599, {"テキスト", "標準描画"});
    project += TestSupport::object(1, 1, 0, 599, {"画像ファイル", "標準描画"});
    project += TestSupport::object(2, 2, 0, 599, {"時間制御(オブジェクト)"});
    project += TestSupport::object(3, 3, 0, 599, {"図形", "ぼかし", "標準描画"});
    project += TestSupport::object(4, 4, 0, 599, {"図形", "標準描画"});
    runProject(project, [&] {
        auto step = [&](const Document& before, const Document& expected, const char* what) {
            settle();
            const Document after = saved();
            EXPECT_EQ(changes(before, after), expected) << what;
            checkUndoRedo(before, after);
            return after;
        };

        // Text: a typed character, then a composition that is shown and never written, and its
        // commit, each one step.
        focusObject(at(0));
        Document d = saved();
        auto& text = rowOf<Component::EffectItemTextControl>(u"テキスト");
        // Scrolled into view: the text row sits below the figure's rows.
        settings().scrollTo(settings().scrollPosition() + text.fullRect.y - settings().clientRect.y - 40);
        clickOn(text.editor());
        ASSERT_TRUE(text.editor().focused);
        QWidget* textWindow = text.editor().window->widget();
        auto type = [&](const QString& c) {
            QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, c);
            QCoreApplication::sendEvent(textWindow, &down);
            QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, c);
            QCoreApplication::sendEvent(textWindow, &up);
        };
        type("a");
        d = step(d, {{"0.0/テキスト", "a"}}, "typed");
        // Undo and redo built the rows again: the editor takes the keyboard anew.
        clickOn(rowOf<Component::EffectItemTextControl>(u"テキスト").editor());
        {
            QInputMethodEvent preedit(u"にほん"_qs, {});
            QCoreApplication::sendEvent(textWindow, &preedit);
            settle();
            EXPECT_EQ(changes(d, saved()), Document{}) << "the composition is never written";
            QInputMethodEvent commit;
            commit.setCommitString(u"日本"_qs);
            QCoreApplication::sendEvent(textWindow, &commit);
        }
        d = step(d, {{"0.0/テキスト", "a日本"}}, "committed");

        // A choice button: "文字揃え".
        auto align = rowOf<Component::EffectItemSelectButtonControl>(u"文字揃え").choiceMenu();
        ASSERT_GE(align.size(), 2u);
        align[1].action();
        d = step(d, {{"0.0/文字揃え", System::WideToUtf8(align[1].text)}}, "choice button");

        // A file dropped on the image's block. (The saved file names the focused object.)
        focusObject(at(1));
        d = saved();
        const auto picture = folder / "dropped.png";
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
        auto dropOnBlock = [&](const std::filesystem::path& file) {
            const auto& block = *settings().blockList().front();
            QWidget* target = block.window->widget();
            const QPointF at = middle(block.fullRect) + QPointF(0, target == widget() ? menuBar() : 0);
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            // The window takes every file drag in (so later moves reach it); a block that
            // refuses the file says so by the drop action and by refusing the drop.
            const bool taken = enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction;
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &drop);
            return taken && drop.isAccepted();
        };
        // A file the image input does not read is refused and changes nothing.
        const auto notes = folder / "notes.txt";
        std::ofstream(notes) << "text";
        EXPECT_FALSE(dropOnBlock(notes));
        settle();
        EXPECT_EQ(changes(d, saved()), Document{});
        EXPECT_TRUE(dropOnBlock(picture));
        d = step(d, {{"1.0/ファイル", picture.string()}}, "dropped file");
        // The file row's clear mark.
        auto& file = rowOf<Component::EffectItemFileControl>(u"ファイル");
        file.valueField().onClear(file.valueField());
        d = step(d, {{"1.0/ファイル", ""}}, "cleared file");

        // Integer and layer-range sliders: one drag each, the focused object only.
        focusObject(at(2));
        d = saved();
        auto drag = [](Control::SliderInputControl& slider, std::initializer_list<int64_t> raws) {
            slider.beginInteraction();
            for (int64_t raw : raws)
                slider.changeRaw(raw);
            slider.endInteraction();
        };
        drag(rowOf<Component::EffectItemIntegerControl>(u"繰り返し").slider(), {2, 3});
        d = step(d, {{"2.0/繰り返し", "3"}}, "integer");
        drag(rowOf<Component::EffectItemLayerRangeControl>(u"対象レイヤー数").slider(), {1, 2});
        d = step(d, {{"2.0/対象レイヤー数", "2"}}, "layer range");

        // The blur copied from one figure and pasted after the other's first block.
        focusObject(at(3));
        ASSERT_EQ(settings().blockList().size(), 2u);
        settings().blockList()[1]->copyEffect();
        focusObject(at(4));
        d = saved();
        const auto menu = settings().blockList().front()->contextMenu();
        const auto* paste = menuEntry(menu, u"貼り付け");
        ASSERT_TRUE(paste && paste->enabled && paste->action);
        paste->action();
        settle();
        const Document pasted = saved();
        const auto added = changes(d, pasted);
        ASSERT_TRUE(added.count("4.2/effect.name")) << "the blur follows the figure and its output";
        EXPECT_EQ(added.at("4.2/effect.name"), "ぼかし");
        for (const auto& [k, v] : added)
            EXPECT_EQ(k.rfind("4.2/", 0), 0u) << k << " changed outside the pasted filter";
        EXPECT_TRUE(logHas("paste effect"));
        checkUndoRedo(d, pasted);
    });
}

} // namespace
