// The effect block's header and its last menu items inside the program's own start-up: the
// lock, clipping and camera checks are one undo step each and change only their keys; the
// fold button and "全ての項目を折りたたみ/展開" change how the block looks and make no undo
// step; "エイリアスを作成" saves the whole object from the first block and the effect alone
// from any other; a new language reaches the rows on screen at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/FakeMovieMedia.h"
#include "app/SettingProgramFixture.h"
#include "cache/CacheService.h"
#include "component/EffectItemFileControl.h"
#include "component/EffectItemSceneControl.h"
#include "effect/object/MovieLoad.h"
#include "component/EffectSettingHeader.h"
#include "control/IconShapes.h"
#include "platform/ui/AutomationAnswers.h"
#include "system/FileName.h"
#include "system/TranslateService.h"

namespace {

using SettingTest::changes;
using SettingTest::Document;
using SettingTest::SettingProgram;

// Fixture for tests that read the setting pane's blocks by position. A block can stand for more
// than one effect: the input and its output share block 0, so with one input, one output and then
// filters, block n from 1 upwards shows effects[n + 1].
class SettingBlock : public SettingProgram {
protected:
    // Looks the block up anew on each call, so a test that calls block() or header() again after
    // an edit, an undo or a fold reads the block now at that position. A reference kept across
    // such a step may belong to a block that has since been replaced. An index past the end throws
    // from at().
    static Component::EffectSetting& block(size_t i) { return *settings().blockList().at(i); }
    static Component::EffectSettingHeader& header(size_t i) { return block(i).headerControl(); }
    static void undo()
    {
        Edit::EditService::get()->getUndoService()->undo();
        settle();
    }
    // Adds a blur after the figure through the header's add-filter menu.
    static void addBlur()
    {
        const auto filters = settings().header().filterMenu();
        const auto* blur = menuEntry(filters, u"ぼかし");
        ASSERT_TRUE(blur && blur->action);
        blur->action();
        settle();
    }
    // A language file written into the program's language folder, chosen by use() and
    // removed (with the program back on its own texts) at the end.
    struct Language {
        std::filesystem::path file;
        // Writes the file without choosing it, so a test can still read the old captions before it
        // calls use() with the same name.
        Language(const std::string& name, const std::string& content)
        {
            const std::filesystem::path folder = System::WideToUtf8(System::FileName::expand(u"%Language%"));
            std::filesystem::create_directories(folder);
            file = folder / (name + ".tvl2");
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before use() can ask for it. Binary mode keeps the line ends exactly
            // as given.
            std::ofstream(file, std::ios::binary) << content;
        }
        // Static because it works on the program's one translate service and not on this file. An
        // empty name puts the program back on its own texts. The name has to be set before the
        // settle(), which lets the rows on screen catch up.
        static void use(const std::u16string& name)
        {
            auto* language = Translate::TranslateService::get();
            ASSERT_TRUE(language);
            language->setLanguageName(name);
            language->buildLanguageMenu();
            settle();
        }
        // Runs on an early return from a failed assertion too, so the chosen language does not
        // leak into later tests. The program leaves the language first and the file goes second.
        ~Language()
        {
            use(u"");
            std::filesystem::remove(file);
        }
    };
    // Gives the whole file as bytes. A file that cannot be opened gives an empty string instead of
    // an error, so a missing alias shows up later as a missing key.
    static std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(SettingBlock, HeaderChecksAreOneUndoStepEachAndChangeOnlyTheirKeys)
{
    // Two objects with the same span. The first takes the clicks, and the second is there to show
    // that no flag spills over to it.
    run({{0, 0, 599}, {1, 0, 599}}, [&] {
        focusObject(at(0));
        ASSERT_EQ(settings().blockList().size(), 1u);
        ASSERT_TRUE(header(0).lockCheck() && header(0).clippingCheck() && header(0).cameraCheck());
        EXPECT_FALSE(header(0).lockCheck()->checked);
        EXPECT_FALSE(header(0).clippingCheck()->checked);
        EXPECT_TRUE(header(0).cameraCheck()->checked);

        // The check is a function and not a stored pointer, because the undo and redo after each
        // step may build the blocks again and the control has to be found at the moment of the
        // click. The keys are the expected difference between two saves, where "<gone>" stands for
        // a key that was there before and is missing after.
        struct Step {
            Control::CheckButtonControl* (*check)();
            Document keys;
            const char* log;
        };
        // The order matters, since each step starts from the state the one before it left.
        // Clipping on writes clipping=1 and camera=0, and only from there can camera on remove
        // both keys: the starting state, clipping off and camera on, is saved as no key at all.
        // The casts give the lambdas the exact return type that the function pointer needs.
        const Step steps[] = {
            // The input's lock locks its output too.
            {[] { return static_cast<Control::CheckButtonControl*>(header(0).lockCheck()); },
                {{"0.0/display.lock", "1"}, {"0.1/display.lock", "1"}}, "set lock effect [図形] layer=0 frame=0 lock=1"},
            // Clipping on puts the camera off.
            {[] { return static_cast<Control::CheckButtonControl*>(header(0).clippingCheck()); },
                {{"0/clipping", "1"}, {"0/camera", "0"}}, "set enable clipping layer=0 frame=0 enable=1"},
            // And the camera on puts clipping off.
            {[] { return static_cast<Control::CheckButtonControl*>(header(0).cameraCheck()); },
                {{"0/clipping", "<gone>"}, {"0/camera", "<gone>"}}, "set enable camera layer=0 frame=0 enable=1"},
            {[] { return &header(0).enableCheck(); }, {{"0.0/effect.disable", "1"}},
                "set enable effect [図形] layer=0 frame=0 enable=0"},
        };
        // The log line is checked along with the keys, so a click that changes the right keys
        // through another command still fails. The undo and redo check leaves the step redone, and
        // the next step builds on it.
        for (const Step& step : steps) {
            const Document before = saved();
            clickOn(*step.check());
            const Document after = saved();
            EXPECT_EQ(changes(before, after), step.keys) << step.log;
            EXPECT_TRUE(logHas(step.log));
            checkUndoRedo(before, after);
        }
        // The checks read the redone state, whether or not the blocks were built again.
        EXPECT_TRUE(header(0).lockCheck()->checked);
        EXPECT_FALSE(header(0).clippingCheck()->checked);
        EXPECT_TRUE(header(0).cameraCheck()->checked);
        EXPECT_FALSE(header(0).enableCheck().checked);
        // Two undos walk back through the last two steps. The first takes away effect.disable, so
        // the enable check, which shows the opposite of that key, is on again. The second takes
        // back camera on, which returns to clipping=1 and camera=0.
        undo();
        EXPECT_TRUE(header(0).enableCheck().checked);
        undo();
        EXPECT_TRUE(header(0).clippingCheck()->checked);
        EXPECT_FALSE(header(0).cameraCheck()->checked);

        // The other object kept all of its flags.
        const Document file = saved();
        // Absence is the test here: a flag at its starting value has no key, so even a key written
        // with that value would count as a change.
        for (const char* key : {"1/clipping", "1/camera", "1.0/display.lock", "1.0/effect.disable"})
            EXPECT_FALSE(file.count(key)) << key;
    });
}

TEST_F(SettingBlock, WhichChecksAHeaderHas)
{
    // Each object sits on the layer with its own number, which lets the cases below use the layer
    // as the index for at(). The first and third have a filter after the output and so two blocks,
    // while the second has one.
    std::string project = TestSupport::sceneHeader(640, 360);
    project += TestSupport::object(0, 0, 0, 99, {"図形", "標準描画", "ぼかし"});
    project += TestSupport::object(1, 1, 0, 99, {"フレームバッファ", "基本出力"});
    project += TestSupport::object(2, 2, 0, 99, {"音声ファイル", "音声再生", "音量調整"});
    runProject(project, [&] {
        struct Case {
            int layer;
            size_t block;
            bool lock, clippingAndCamera, switcher;
            const char16_t* enableTip;
        };
        // Block 0 speaks of showing the object and a filter's block of enabling the effect, hence
        // the two tips. The clipping and camera checks come as a pair and appear for the figure's
        // first block alone. The sound object has no lock on either block, and the switch button
        // is there in every case.
        for (const Case c : {Case{0, 0, true, true, true, u"オブジェクトの表示・非表示"},
                 Case{0, 1, true, false, true, u"フィルタ効果の有効・無効"},
                 Case{1, 0, true, false, true, u"オブジェクトの表示・非表示"},
                 Case{2, 0, false, false, true, u"オブジェクトの表示・非表示"},
                 Case{2, 1, false, false, true, u"フィルタ効果の有効・無効"}}) {
            focusObject(at(c.layer));
            SCOPED_TRACE(testing::Message() << "layer " << c.layer << " block " << c.block);
            // Taken after focusObject(), because the blocks belong to the focused object.
            auto& h = header(c.block);
            EXPECT_EQ(h.lockCheck() != nullptr, c.lock);
            EXPECT_EQ(h.clippingCheck() != nullptr, c.clippingAndCamera);
            EXPECT_EQ(h.cameraCheck() != nullptr, c.clippingAndCamera);
            EXPECT_EQ(h.switchButton() != nullptr, c.switcher);
            EXPECT_EQ(h.enableCheck().toolTip, c.enableTip);
            // Buttons sit from the right edge leftwards, the title ends where they begin.
            EXPECT_EQ(h.enableCheck().fullRect.x + h.enableCheck().fullRect.width, h.fullRect.x + h.fullRect.width - 6);
            // At most, not equal, because the other checks a header has may stand between the
            // title and the enable check.
            EXPECT_LE(h.title().fullRect.x + h.title().fullRect.width, h.enableCheck().fullRect.x);
        }
        // The loop ends on the sound object, so the figure needs the focus again before its
        // headers are read.
        focusObject(at(0));
        EXPECT_EQ(header(1).titleText(), u"ぼかし");
        EXPECT_EQ(header(0).lockCheck()->toolTip, u"プレビュー編集の操作をロック");
        EXPECT_EQ(header(0).cameraCheck()->toolTip, u"カメラ制御の対象");
    });
}

TEST_F(SettingBlock, FoldingIsNoEditAndFoldAllFoldsUntilAllAreFolded)
{
    run({{0, 0, 599}}, [&] {
        focusObject(at(0));
        addBlur();
        ASSERT_EQ(settings().blockList().size(), 2u);
        // Kept from before the first fold, so that the height after unfolding can be compared with
        // it below.
        const int32_t openHeight = block(0).fullRect.height;
        ASSERT_GT(openHeight, block(0).headerHeight());
        EXPECT_EQ(header(0).foldButton().glyph, &Control::IconShapes::kDownArrow);

        // The fold button: the rows go, the block shrinks to its header, the blur moves up.
        Document before = saved();
        clickOn(header(0).foldButton());
        EXPECT_TRUE(block(0).controls.empty());
        EXPECT_EQ(block(0).fullRect.height, block(0).headerHeight());
        EXPECT_EQ(block(1).fullRect.y, block(0).fullRect.y + block(0).headerHeight());
        EXPECT_EQ(header(0).foldButton().glyph, &Control::IconShapes::kRightArrow);
        // Folding is saved with the project although it is no undo step. The mark goes on the
        // block's first effect alone: 0.0 gets it and the output 0.1, shown in the same block,
        // does not.
        EXPECT_EQ(changes(before, saved()), (Document{{"0.0/display.hide", "1"}}));

        // Folding all while the blur is open folds it; a second time opens every block.
        const auto fold = [&] {
            const auto menu = block(1).contextMenu();
            const auto* all = menuEntry(menu, u"全ての項目を折りたたみ/展開");
            ASSERT_TRUE(all && all->action);
            all->action();
            settle();
        };
        // Block 0 is folded and block 1 open at this point. One open block is enough to make the
        // command fold, and the next call finds none open and unfolds.
        fold();
        for (size_t i : {0u, 1u}) {
            EXPECT_TRUE(block(i).folded());
            EXPECT_TRUE(block(i).controls.empty());
            EXPECT_EQ(block(i).fullRect.height, block(i).headerHeight());
        }
        fold();
        for (size_t i : {0u, 1u}) {
            EXPECT_FALSE(block(i).folded());
            EXPECT_FALSE(block(i).controls.empty());
        }
        EXPECT_EQ(block(0).fullRect.height, openHeight);
        // The X row edits effects[1], the output, so this shows that unfolding block 0 brings back
        // the rows of both its effects and ties them to the live items.
        EXPECT_EQ(row(u"X").getItem(), at(0)->effects[1]->findItem(u"X"));
        // Unfolding removes the display.hide keys instead of writing a zero, so the save equals
        // the one from before the first fold.
        EXPECT_EQ(changes(before, saved()), Document{});
        // Blocks folded one by one count as all folded: the output's mark is never seen.
        clickOn(header(0).foldButton());
        clickOn(header(1).foldButton());
        // The clicks marked effects 0 and 2 and left the output, effect 1, without a mark. If the
        // command counted the output as open it would fold once more, and both blocks would still
        // be folded below.
        fold();
        EXPECT_FALSE(block(0).folded());
        EXPECT_FALSE(block(1).folded());
        // No step was made: the one undo takes the blur away.
        undo();
        EXPECT_EQ(settings().blockList().size(), 1u);
    });
}

// The hooks an effect puts on its rows when they are made reach rows made by unfolding too.
TEST_F(SettingBlock, RowsBuiltByUnfoldingKeepTheirEffectsHooks)
{
    std::string project = TestSupport::sceneHeader(640, 360);
    project += TestSupport::object(0, 0, 0, 299, {"動画ファイル", "標準描画"});
    runProject(project, [&] {
        focusObject(at(0));
        // The movie's media as read from a file of YUY2 frames, without a file.
        TestSupport::fakeMovieMedia(at(0), true);
        clickOn(header(0).foldButton());
        ASSERT_TRUE(block(0).controls.empty());
        clickOn(header(0).foldButton());
        // The row has to be fetched after the second click, because folding emptied the block's
        // controls and unfolding made new ones. The glyph and its tip are what the effect's hook
        // adds to the button.
        auto& file = rowOf<Component::EffectItemFileControl>(u"ファイル");
        EXPECT_TRUE(file.headerButton().glyph);
        EXPECT_EQ(file.headerButton().glyphToolTip, u"YUVの設定");
    });
}

TEST_F(SettingBlock, AliasOfTheWholeObjectFromTheFirstBlockAndOfTheEffectFromAnother)
{
    run({{0, 0, 599}}, [&] {
        focusObject(at(0));
        addBlur();
        ASSERT_EQ(settings().blockList().size(), 2u);
        const std::filesystem::path aliases = System::WideToUtf8(System::FileName::expand(u"%Alias%"));
        // Declared before anything is saved, so the files are removed even when an assertion ends
        // the test early. The error code overload keeps the destructor from throwing when a file
        // was never written.
        struct Remove {
            std::filesystem::path folder;
            ~Remove()
            {
                std::error_code ec;
                std::filesystem::remove(folder / "setblock-whole.object", ec);
                std::filesystem::remove(folder / "setblock-blur.effect", ec);
            }
        } remove{aliases};
        // The answers have to be in place before the menu actions open their dialogs. The titles
        // differ by block, 全体 for the first and the effect's name for the blur, so a block that
        // saved the wrong thing would not match its answer.
        ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(
            R"([{"dialog": "エイリアスを作成 - 全体", "rows": {"エイリアス名": "setblock-whole"}},
                {"dialog": "エイリアスを作成 - ぼかし", "rows": {"エイリアス名": "setblock-blur"}}])"));
        const Document before = saved();
        for (size_t i : {0u, 1u}) {
            const auto menu = block(i).contextMenu();
            const auto* alias = menuEntry(menu, u"エイリアスを作成");
            ASSERT_TRUE(alias && alias->action && alias->enabled);
            alias->action();
            settle();
        }
        const Document whole = TestSupport::parseIni(readFile(aliases / "setblock-whole.object"));
        EXPECT_EQ(whole.at("Object.0/effect.name"), "図形");
        EXPECT_EQ(whole.at("Object.1/effect.name"), "標準描画");
        EXPECT_EQ(whole.at("Object.2/effect.name"), "ぼかし");
        const Document effect = TestSupport::parseIni(readFile(aliases / "setblock-blur.effect"));
        // Numbering starts again in an effect alias. The blur is Object.2 in the whole object's
        // file and Effect.0 in its own, with nothing after it.
        EXPECT_EQ(effect.at("Effect.0/effect.name"), "ぼかし");
        EXPECT_FALSE(effect.count("Effect.1/effect.name"));
        // Saving an alias changes neither the project nor its history.
        EXPECT_EQ(changes(before, saved()), Document{});
        undo();
        EXPECT_EQ(settings().blockList().size(), 1u);
    });
}

// The effect names of object 0 in chain order.
std::vector<std::u16string> chainOf(const Edit::ObjectRef& object)
{
    // Position 0 is the input and 1 the output for the objects in this test, so the filters start
    // at 2.
    std::vector<std::u16string> names;
    for (const auto& e : object->effects)
        names.emplace_back(e->name);
    return names;
}

TEST_F(SettingBlock, AFilterDraggedAmongFiltersIsOneUndoStep)
{
    std::string project = TestSupport::sceneHeader(640, 360);
    project += TestSupport::object(0, 0, 0, 99, {"図形", "標準描画", "ぼかし", "境界ぼかし", "色調補正"});
    project += TestSupport::object(1, 1, 0, 99, {"図形", "標準描画", "ぼかし"});
    runProject(project, [&] {
        focusObject(at(0));
        // Five effects make four blocks, as the figure and its output share the first. Blocks 1 to
        // 3 are the blur, the border blur and the colour correction.
        ASSERT_EQ(settings().blockList().size(), 4u);
        // The colour correction folded: a short block below a tall one.
        clickOn(header(3).foldButton());
        QWidget* window = block(1).window->widget();
        // Control rectangles do not count the menu bar, while Qt positions in the main widget do.
        // The offset is needed only when the pane is shown in that widget and not in a window of
        // its own.
        const int bar = window == widget() ? menuBar() : 0;
        // Sends the event straight to the window, so it has been handled by the time the call
        // returns. "button" is the one that changed and "buttons" are those held afterwards: a
        // drag move has none changed and the left held, a release has the left changed and none
        // held.
        auto mouse = [&](QEvent::Type type, int x, int y, Qt::MouseButtons buttons, Qt::MouseButton button) {
            const QPointF p(x, y + bar);
            QMouseEvent e(type, p, window->mapToGlobal(p), button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &e);
        };
        // A copy, not a reference, so x and y0 stay at the place of the first press while the
        // blocks change places under the pointer.
        const Window::Rect title = header(1).title().fullRect;
        const int x = title.x + title.width - 4, y0 = title.y + 4;
        const Document before = saved();
        const auto start = chainOf(at(0));
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouse(QEvent::MouseMove, x, y0, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, x, y0, Qt::LeftButton, Qt::LeftButton);
        // Block 1 shows effects[2], and pressing its title is enough to mark it, before the
        // pointer has moved.
        EXPECT_EQ(settings().highlightedEffect, at(0)->effects[2].get());
        // Down past the blur's own neighbour: one swap.
        const int past = block(2).fullRect.height + 8;
        for (int d = 2; d <= past; d += 2)
            mouse(QEvent::MouseMove, x, y0 + d, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(chainOf(at(0)), (std::vector<std::u16string>{u"図形", u"標準描画", u"境界ぼかし", u"ぼかし", u"色調補正"}));
        EXPECT_EQ(block(2).effect->name, std::u16string(u"ぼかし"));
        // Past the short folded block as well; a pixel further does not swap it back.
        const int further = past + block(3).fullRect.height + 8;
        for (int d = past + 2; d <= further; d += 2)
            mouse(QEvent::MouseMove, x, y0 + d, Qt::LeftButton, Qt::NoButton);
        const std::vector<std::u16string> moved{u"図形", u"標準描画", u"境界ぼかし", u"色調補正", u"ぼかし"};
        EXPECT_EQ(chainOf(at(0)), moved);
        mouse(QEvent::MouseMove, x, y0 + further + 1, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(chainOf(at(0)), moved);
        mouse(QEvent::MouseButtonRelease, x, y0 + further + 1, Qt::NoButton, Qt::LeftButton);
        settle();
        EXPECT_EQ(settings().highlightedEffect, nullptr);
        EXPECT_EQ(block(3).effect->name, std::u16string(u"ぼかし"));
        const Document after = saved();
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the key begins with "0.". Keys such as 0.2/effect.name pass, while a key of object 1 or
        // of the object's own section 0/ fails.
        for (const auto& [key, value] : changes(before, after))
            EXPECT_EQ(key.rfind("0.", 0), 0u) << key;
        // One step for the whole drag.
        checkUndoRedo(before, after);
        // The check above leaves the drag redone, so one more undo is needed. It has to take back
        // both swaps at once.
        undo();
        EXPECT_EQ(chainOf(at(0)), start);
        EXPECT_EQ(block(1).effect->name, std::u16string(u"ぼかし"));

        // Ctrl+Z in the middle of a drag ends it: its swap is the step that the key undoes.
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouse(QEvent::MouseMove, x, y0, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, x, y0, Qt::LeftButton, Qt::LeftButton);
        for (int d = 2; d <= past; d += 2)
            mouse(QEvent::MouseMove, x, y0 + d, Qt::LeftButton, Qt::NoButton);
        // Without a swap already made, the undo key below would act on an earlier step and the
        // comparison with the start would prove nothing.
        ASSERT_NE(chainOf(at(0)), start);
        // 26 is the control character that Ctrl+Z produces, Z being the 26th letter. The left
        // button is still down here, and the release that follows must neither redo the swap nor
        // leave the mark on.
        key(Qt::Key_Z, QString(QChar(26)), Qt::ControlModifier);
        mouse(QEvent::MouseButtonRelease, x, y0 + past, Qt::NoButton, Qt::LeftButton);
        settle();
        EXPECT_EQ(chainOf(at(0)), start);
        EXPECT_EQ(settings().highlightedEffect, nullptr);

        // A filter with no filter beside it does not move and is not marked.
        focusObject(at(1));
        ASSERT_EQ(settings().blockList().size(), 2u);
        const Window::Rect lone = header(1).title().fullRect;
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouse(QEvent::MouseMove, lone.x + lone.width - 4, lone.y + 4, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, lone.x + lone.width - 4, lone.y + 4, Qt::LeftButton, Qt::LeftButton);
        // Read right after the press and before a move, so the refusal shows at once. Block 0
        // above holds the input and output, which a filter cannot change places with.
        EXPECT_EQ(Window::WindowMouseService::get()->currentCursor, Platform::CursorShape::Forbidden);
        EXPECT_EQ(settings().highlightedEffect, nullptr);
        // Drags up towards block 0, the one block it could try to pass. The last move is at lone.y
        // + 4 - 60, which is the lone.y - 56 used for the release.
        for (int d = 2; d <= 60; d += 2)
            mouse(QEvent::MouseMove, lone.x + lone.width - 4, lone.y + 4 - d, Qt::LeftButton, Qt::NoButton);
        mouse(QEvent::MouseButtonRelease, lone.x + lone.width - 4, lone.y - 56, Qt::NoButton, Qt::LeftButton);
        settle();
        EXPECT_EQ(chainOf(at(1)), (std::vector<std::u16string>{u"図形", u"標準描画", u"ぼかし"}));
    });
}

TEST_F(SettingBlock, TheSliderSettingsDialogFromTheOptionsChangesEverySlider)
{
    run({{0, 0, 599}}, [&] {
        focusObject(at(0));
        auto& pane = settings();
        const SettingTest::SliderAmountKept kept{pane};
        // Known starting values that differ from the 2 and 250 expected at the end, so each check
        // can tell a change from no change.
        pane.sliderMoveMode = 1;
        pane.sliderMoveRatio = 100;
        auto choose = [&] {
            const auto menu = block(0).contextMenu();
            const auto* item = menuEntry(menu, u"スライダーの移動量の設定");
            ASSERT_TRUE(item && item->action);
            item->action();
            settle();
        };
        // Out of range, then cancelled: nothing changes.
        ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(
            R"([{"dialog": "スライダーの移動量の設定", "rows": {"スライダーの移動量の感度": "0"}},
                {"dialog": "スライダーの移動量の設定", "rows": {"スライダーの移動量の感度": "1001"}}])"));
        choose();
        EXPECT_EQ(pane.sliderMoveMode, 1);
        EXPECT_EQ(pane.sliderMoveRatio, 100);
        // The answer picks another mode before it presses Cancel, so this shows that a choice made
        // in the dialog is dropped and not applied as it is picked.
        ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(
            R"([{"dialog": "スライダーの移動量の設定", "button": "Cancel",
                 "rows": {"スライダーの移動量の基準": "固定の移動量"}}])"));
        choose();
        EXPECT_EQ(pane.sliderMoveMode, 1);

        ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(
            R"([{"dialog": "スライダーの移動量の設定",
                 "rows": {"スライダーの移動量の基準": "数値の範囲とスライダーの幅", "スライダーの移動量の感度": "250"}}])"));
        const Document before = saved();
        choose();
        EXPECT_EQ(pane.sliderMoveMode, 2);
        EXPECT_EQ(pane.sliderMoveRatio, 250);
        // The rows on screen were built again with the new options.
        EXPECT_EQ(row(u"X").startSlider().moveMode, 2);
        EXPECT_EQ(row(u"X").startSlider().moveRatio, 250);
        // The slider options belong to the pane, so the project's save stays the same.
        EXPECT_EQ(changes(before, saved()), Document{});
    });
}

TEST_F(SettingBlock, RowsOnScreenTakeANewLanguageAtOnce)
{
    run({{0, 0, 599}}, [&] {
        focusObject(at(0));
        addBlur();
        Language language("SetBlock", "[Effect]\nX=X axis\nぼかし=Blur\n");
        // The file exists by now but is not chosen, so the row still has the program's own text.
        EXPECT_EQ(row(u"X").headerButton().caption, u"X");
        // Nothing is focused again between this and the checks, so the new captions have to reach
        // the rows through the language change itself.
        language.use(u"SetBlock");
        EXPECT_EQ(row(u"X").headerButton().caption, u"X axis");
        EXPECT_EQ(header(1).title().text, u"Blur");

        language.use(u"");
        EXPECT_EQ(row(u"X").headerButton().caption, u"X");
        EXPECT_EQ(header(1).title().text, u"ぼかし");
    });
}

TEST_F(SettingBlock, FileAndSceneRowsWithoutAChoiceSaySoInTheLanguageChosen)
{
    std::string project = TestSupport::sceneHeader(640, 360);
    project += TestSupport::object(0, 0, 0, 99, {"画像ファイル", "標準描画"});
    project += TestSupport::object(1, 1, 0, 99, {"シーン", "標準描画"});
    runProject(project, [&] {
        Language language("SetNone", "[Effect]\nファイル=File\n未選択=None\n");
        // Both lambdas look the row up on each call, so they stay right when a change of language
        // or focus replaces it.
        auto file = [] { return rowOf<Component::EffectItemFileControl>(u"ファイル").valueField().text; };
        auto scene = [] { return rowOf<Component::EffectItemSceneControl>(u"シーン").text(); };
        focusObject(at(0));
        EXPECT_EQ(file(), u"未選択");
        language.use(u"SetNone");
        EXPECT_EQ(rowOf<Component::EffectItemFileControl>(u"ファイル").headerButton().caption, u"File");
        EXPECT_EQ(file(), u"None");
        // The two rows cover different paths. The file row was on screen when the language
        // changed, while the scene row first appears with the language already chosen and then has
        // to follow the change back.
        focusObject(at(1));
        EXPECT_EQ(scene(), u"None");
        language.use(u"");
        EXPECT_EQ(scene(), u"未選択");
    });
}

} // namespace
