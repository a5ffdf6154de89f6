// The effect block's menus and the number row's header icon inside the program's own
// start-up: each choice changes the saved file only in the effects it names, and one undo
// gives the file before back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "LanguageFileInUse.h"
#include "app/SettingProgramFixture.h"
#include "component/EffectItemSelectControl.h"
#include "component/EffectItemStringControl.h"
#include "component/EffectTimeSettingComponent.h"
#include "component/EffectTimeSettingControl.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "system/FileName.h"
#include "system/TranslateService.h"

namespace {

using SettingTest::changes;
using SettingTest::Document;
using SettingTest::SettingProgram;

class SettingMenus : public SettingProgram {
protected:
    // The effect names of object 0 in chain order, as saved.
    static std::vector<std::string> chain(const Document& d)
    {
        std::vector<std::string> names;
        for (int k = 0;; ++k) {
            const auto it = d.find("0." + std::to_string(k) + "/effect.name");
            if (it == d.end())
                return names;
            names.push_back(it->second);
        }
    }
    // The item of that text (not a label submenu of the same name).
    static const Window::MenuEntry* item(const std::vector<Window::MenuEntry>& entries, std::u16string_view text)
    {
        for (const auto& e : entries) {
            if (e.text == text && e.submenu.empty())
                return &e;
            if (const auto* inner = item(e.submenu, text))
                return inner;
        }
        return nullptr;
    }
    // Runs the entry of a menu, then checks that only keys of object 0's effects from index
    // `from` on changed, that the chain reads `expected`, and that undo and redo hold.
    void choose(const std::vector<Window::MenuEntry>& menu, std::u16string_view text, int from,
        const std::vector<std::string>& expected)
    {
        const Document before = saved();
        const auto* entry = item(menu, text);
        ASSERT_TRUE(entry && entry->action) << System::WideToUtf8(std::u16string(text));
        entry->action();
        settle();
        const Document after = saved();
        EXPECT_EQ(chain(after), expected);
        const auto changed = changes(before, after);
        EXPECT_FALSE(changed.empty());
        for (const auto& [key, value] : changed) {
            const bool inObject = key.rfind("0.", 0) == 0;
            EXPECT_TRUE(inObject && std::stoi(key.substr(2)) >= from) << key << " changed";
        }
        checkUndoRedo(before, after);
    }
    static Component::EffectSetting& block(size_t i) { return *settings().blockList().at(i); }
};

TEST_F(SettingMenus, BlockMenusAddAndSwitchThroughTheBuilders)
{
    run({{0, 0, 599}, {1, 0, 599}}, [&] {
        focusObject(at(0));
        ASSERT_EQ(settings().blockList().size(), 1u);
        // The user's menu labels: the two blurs share one, the colour correction has another;
        // the user's settings outlive the program, so they go back for the tests after this.
        struct Labels {
            Labels() { set(true); }
            ~Labels() { set(false); }
            static void set(bool on)
            {
                for (auto [name, label] : {std::pair{u"ぼかし", u"ぼかし"}, std::pair{u"境界ぼかし", u"ぼかし"},
                         std::pair{u"色調補正", u"色"}})
                    Effect::EffectService::get()->findEffect(name).setMenuLabel(on ? label : u"");
            }
        } labels;

        // "フィルタ効果を追加" of the figure's block: the filter follows the output.
        choose(block(0).contextMenu(), u"ぼかし", 2, {"図形", "標準描画", "ぼかし"});
        EXPECT_TRUE(logHas("set effect [ぼかし] layer=0 frame=0"));
        ASSERT_EQ(settings().blockList().size(), 2u);

        // The blur's header switch lists the filters of its label, its own checked; choosing
        // another puts it in the blur's place.
        ASSERT_TRUE(block(1).switchButton());
        EXPECT_EQ(block(1).switchButton()->toolTip, u"フィルタ効果を切替\n同じラベルのフィルタに切り替えます");
        {
            const auto menu = block(1).switchMenu();
            const auto* own = item(menu, u"ぼかし");
            ASSERT_TRUE(own);
            EXPECT_TRUE(own->checked);
            ASSERT_TRUE(menuEntry(menu, u"境界ぼかし"));
            EXPECT_FALSE(menuEntry(menu, u"境界ぼかし")->checked);
            EXPECT_FALSE(menuEntry(menu, u"色調補正")) << "another label";
            choose(menu, u"境界ぼかし", 2, {"図形", "標準描画", "境界ぼかし"});
        }

        // A filter added from a filter's block goes right after that filter, not at the end.
        choose(block(1).contextMenu(), u"色調補正", 3, {"図形", "標準描画", "境界ぼかし", "色調補正"});
        choose(block(1).contextMenu(), u"ぼかし", 3, {"図形", "標準描画", "境界ぼかし", "ぼかし", "色調補正"});

        // The menu marks its block only while it is open.
        block(1).onContextMenu(0, 0);
        EXPECT_EQ(settings().highlightedEffect, nullptr);

        // Only the input's block offers the input and output switches.
        const auto filterMenu = block(1).contextMenu();
        EXPECT_FALSE(menuEntry(filterMenu, u"オブジェクトの入力切替"));
        EXPECT_FALSE(menuEntry(filterMenu, u"オブジェクトの出力切替"));
        const auto inputMenu = block(0).contextMenu();
        const auto* inputs = menuEntry(inputMenu, u"オブジェクトの入力切替");
        const auto* outputs = menuEntry(inputMenu, u"オブジェクトの出力切替");
        ASSERT_TRUE(inputs && outputs);
        ASSERT_TRUE(menuEntry(inputs->submenu, u"図形"));
        EXPECT_TRUE(menuEntry(inputs->submenu, u"図形")->checked);
        ASSERT_TRUE(menuEntry(outputs->submenu, u"標準描画"));
        EXPECT_TRUE(menuEntry(outputs->submenu, u"標準描画")->checked);
        EXPECT_FALSE(menuEntry(inputs->submenu, u"ぼかし")) << "filters are not inputs";
        choose(inputs->submenu, u"画像ファイル", 0, {"画像ファイル", "標準描画", "境界ぼかし", "ぼかし", "色調補正"});
        Undo::UndoService::get()->undo();
        settle();
        choose(block(0).contextMenu(), u"パーティクル出力", 1,
            {"図形", "パーティクル出力", "境界ぼかし", "ぼかし", "色調補正"});
        Undo::UndoService::get()->undo();
        settle();

        // The input block's header switch offers the inputs of its label, the figure checked.
        ASSERT_TRUE(block(0).switchButton());
        EXPECT_EQ(block(0).switchButton()->toolTip, u"オブジェクトの切替\n同じラベルのオブジェクトに切り替えます");
        const auto switches = block(0).switchMenu();
        ASSERT_TRUE(menuEntry(switches, u"図形"));
        EXPECT_TRUE(menuEntry(switches, u"図形")->checked);
        EXPECT_FALSE(menuEntry(switches, u"標準描画")) << "outputs are not inputs";
        choose(switches, u"テキスト", 0, {"テキスト", "標準描画", "境界ぼかし", "ぼかし", "色調補正"});
    });
}

// A scene object plays picture and sound, but drawn by the picture output it takes only
// picture filters, from the header's button and from its block alike.
TEST_F(SettingMenus, AnInputOfBothMediaFollowedByAPictureOutputTakesPictureFilters)
{
    std::string project = TestSupport::sceneHeader(640, 360);
    project += TestSupport::object(0, 0, 0, 99, {"シーン", "標準描画"});
    runProject(project, [&] {
        focusObject(at(0));
        ASSERT_EQ(settings().blockList().size(), 1u);
        for (const auto& menu : {settings().header().filterMenu(), block(0).contextMenu()}) {
            EXPECT_TRUE(item(menu, u"ぼかし"));
            EXPECT_FALSE(item(menu, u"音量フェード"));
            EXPECT_FALSE(item(menu, u"音量調整"));
        }
    });
}

TEST_F(SettingMenus, TimeCurveIconTargetsTheTimeWindow)
{
    run({{0, 0, 599}}, [&] {
        focusObject(at(0));
        auto& time = *System::Singleton<Component::EffectTimeSettingComponent>::get();
        // The window does not follow movement changes, so only the icon brings it up; it is
        // hidden and following again for the tests after this one.
        struct Restore {
            Component::EffectTimeSettingComponent& time;
            ~Restore()
            {
                time.showWindowTargetMovement = 1;
                if (!time.isHidden())
                    Window::WindowService::get()->toggleClient(&time);
            }
        } restore{time};
        time.showWindowTargetMovement = 0;
        ASSERT_TRUE(time.isHidden());
        EXPECT_FALSE(row(u"X").headerButton().glyph) << "a straight movement has no icon";

        const auto movements = row(u"X").movementMenu();
        const auto* timed = menuEntry(movements, u"直線移動(時間制御)");
        ASSERT_TRUE(timed && timed->action);
        timed->action();
        settle();
        ASSERT_TRUE(time.isHidden());
        auto& header = row(u"X").headerButton();
        ASSERT_TRUE(header.glyph);
        EXPECT_EQ(header.glyphToolTip, u"時間制御を編集");

        // A click on the icon: the window shows with X as its target; the file stays as it was.
        const Document before = saved();
        const auto& r = *row(u"X").headerButton().glyphPart().rect;
        const QPointF p = middle(r);
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouseAt(QEvent::MouseMove, p, Qt::NoButton);
        mouseAt(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouseAt(QEvent::MouseButtonRelease, p, Qt::NoButton, Qt::LeftButton);
        settle();
        ASSERT_FALSE(time.isHidden());
        ASSERT_TRUE(time.editor().itemTarget());
        EXPECT_EQ(time.editor().itemTarget().item, row(u"X").getItem());
        EXPECT_EQ(time.editor().itemTarget().object, at(0));
        EXPECT_EQ(changes(before, saved()), Document{});

        // A movement with a setting value shows the settings icon instead.
        const auto yMovements = row(u"Y").movementMenu();
        const auto* random = menuEntry(yMovements, u"ランダム移動");
        ASSERT_TRUE(random && random->action);
        random->action();
        settle();
        EXPECT_EQ(row(u"Y").headerButton().glyphToolTip, u"設定値を変更");
    });
}

TEST_F(SettingMenus, RowLabelsComeFromTheLanguageFilesEffectTable)
{
    run({{0, 0, 599}}, [&] {
        const std::filesystem::path folder = System::WideToUtf8(System::FileName::expand(u"%Language%"));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Test.tvl2", std::ios::binary) << "[Effect]\nX=X axis\n色=Colour\n移動無し=Still\n図形の種類=Shape\n四角形=Square\n";
        auto* language = Translate::TranslateService::get();
        ASSERT_TRUE(language);
        language->setLanguageName(u"Test");
        language->loadLanguageFile();
        ASSERT_TRUE(Translate::TranslateService::isActive());
        focusObject(at(0));

        EXPECT_EQ(row(u"X").headerButton().caption, u"X axis");
        EXPECT_EQ(row(u"X").headerButton().toolTip, u"Still");
        EXPECT_EQ(row(u"Y").headerButton().caption, u"Y") << "a name the file does not list stays";
        ASSERT_TRUE(colourRow());
        EXPECT_EQ(colourRow()->headerButton().caption, u"Colour");
        auto& shape = rowOf<Component::EffectItemComboFileControl>(u"図形の種類");
        EXPECT_EQ(shape.headerButton().caption, u"Shape");
        EXPECT_EQ(shape.button().caption, u"Square");
        // The file keeps the items' own names.
        const Document file = saved();
        EXPECT_TRUE(file.count("0.1/X"));
        EXPECT_TRUE(file.count("0.0/色"));
        EXPECT_EQ(file.at("0.0/図形の種類"), "四角形");

        language->setLanguageName(u"");
        language->loadLanguageFile();
        std::filesystem::remove(folder / "Test.tvl2");
    });
}

// The settings window's options, a number row's movement menu and a text field's own menu
// show their texts in the language of the language file, as the main menus do.
TEST_F(SettingMenus, OptionMovementAndTextFieldMenusSpeakTheLanguageFilesMenuTable)
{
    runProject(TestSupport::sceneHeader(640, 360)
            + TestSupport::object(0, 0, 0, 99, {"図形\n図形の種類=四角形", "標準描画\nX=0,100,直線移動,0"})
            + TestSupport::object(1, 1, 0, 99, {"テキスト\nテキスト=abc", "標準描画"}),
        [&] {
            const LanguageFileInUse menus(u"Menus",
                "[Menu]\nオプション=Options\n区間表示=Sections\nスライダーの移動量の設定=Slider step\n"
                "加速=Ease in\n設定=Setting\n貼り付け=Paste\nすべてを選択=Select all\nテキスト編集=Edit text\n");
            ASSERT_TRUE(Translate::TranslateService::isActive());

            std::vector<Window::MenuEntry> options;
            settings().addWindowMenu(options);
            const auto* top = menuEntry(options, u"Options");
            ASSERT_TRUE(top) << "the options submenu keeps its built-in name";
            EXPECT_TRUE(menuEntry(top->submenu, u"Sections"));
            EXPECT_TRUE(menuEntry(top->submenu, u"Slider step"));

            focusObject(at(0));
            EXPECT_TRUE(menuEntry(row(u"X").movementMenu(), u"Ease in"));

            focusObject(at(1));
            std::vector<Platform::PopupEntry> field;
            rowOf<Component::EffectItemTextControl>(u"テキスト").editor().buildContextMenu(field);
            std::vector<std::u16string> texts;
            for (const auto& e : field)
                texts.push_back(e.text);
            EXPECT_EQ(texts, (std::vector<std::u16string>{u"Paste", u"Select all", u"", u"Edit text"}));
        });
}

} // namespace
