// Dialogs inside the program's own start-up, answered as in automation: the layer rename's
// one-row dialog, an alias filed in a folder from the alias dialog to its file, the menus and
// the menu-order dialog, and the scene settings that keep a rate they only show rounded.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <fstream>
#include <algorithm>
#include <filesystem>
#include <string>

#include "app/SettingProgramFixture.h"
#include "component/EditLayerHeaderControl.h"
#include "component/PopupEntries.h"
#include "dialog/DialogItem.h"
#include "effect/EffectService.h"
#include "menu/PopupMenuBuilder.h"
#include "platform/ui/AutomationAnswers.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/MenuPath.h"
#include "system/FileName.h"
#include "system/SettingService.h"
#include "system/TranslateService.h"

namespace fs = std::filesystem;

namespace {

class Dialogs : public SettingTest::SettingProgram {
protected:
    static void answer(const std::string& json) { ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(json)); }
    static const Window::MenuEntry* child(const std::vector<Window::MenuEntry>& entries, std::u16string_view text)
    {
        for (const auto& e : entries)
            if (e.text == text)
                return &e;
        return nullptr;
    }
};

TEST_F(Dialogs, LayerRenameAsksInOneRowThatEnterConfirmsAndAnEmptyNameClearsTheName)
{
    run({{0, 0, 29}}, [&] {
        answer(R"([{"dialog": "レイヤー名を変更", "rows": {"名前": "背景"}, "button": "Enter"},
                   {"dialog": "レイヤー名を変更", "button": "Cancel"},
                   {"dialog": "レイヤー名を変更", "rows": {"名前": ""}, "button": "Enter"}])");
        pane().layerHeaders().renameLayer(2);
        EXPECT_EQ(scene().getLayerEntry(2).layer->name, u"背景");
        // The log window keeps the dialog's lines one by one.
        EXPECT_TRUE(logHas("automation dialog [レイヤー名を変更]"));
        EXPECT_TRUE(logHas("automation answer [レイヤー名を変更] Enter"));
        pane().layerHeaders().renameLayer(2);
        EXPECT_EQ(scene().getLayerEntry(2).layer->name, u"背景");
        EXPECT_TRUE(logHas("名前=背景"));
        pane().layerHeaders().renameLayer(2);
        EXPECT_EQ(scene().getLayerEntry(2).layer->name, u"");
        // One undo step per rename.
        Undo::UndoService::get()->undo();
        settle();
        EXPECT_EQ(scene().getLayerEntry(2).layer->name, u"背景");
    });
}

TEST_F(Dialogs, AnAliasWithAFolderLabelNestsInTheMenusAndPassesBothDialogsAgain)
{
    run({{0, 0, 599}}, [&] {
        focusObject(at(0));
        const fs::path aliases = System::WideToUtf8(System::FileName::expand(u"%Alias%"));
        struct Remove {
            fs::path folder;
            ~Remove()
            {
                std::error_code ec;
                fs::remove_all(folder / "x", ec);
                fs::remove(folder / "folded.object", ec);
            }
        } remove{aliases};
        answer(R"([{"dialog": "エイリアスを作成 - 全体", "rows": {"エイリアス名": "folded", "ラベル": "x\\y"}}])");
        auto saveWhole = [&] {
            const auto menu = settings().blockList().at(0)->contextMenu();
            const auto* alias = menuEntry(menu, u"エイリアスを作成");
            ASSERT_TRUE(alias && alias->action);
            alias->action();
            settle();
        };
        saveWhole();
        // The file stands in the alias folder itself; the label lives in the menu settings.
        EXPECT_TRUE(fs::is_regular_file(aliases / "folded.object"));
        EXPECT_FALSE(fs::exists(aliases / "x"));

        // The object menu files it under x, then y; choosing it there loads the file.
        std::vector<Window::MenuEntry> objects = Component::builtEntries(
            [](Edit::MenuTarget& target) { Menu::buildObjectMenu(target, 3, 0, 200); });
        const auto* x = child(objects, u"x");
        const auto* y = x ? child(x->submenu, u"y") : nullptr;
        const auto* folded = y ? child(y->submenu, u"folded") : nullptr;
        ASSERT_TRUE(folded && folded->action);
        folded->action();
        settle();
        ASSERT_EQ(scene().getLayerEntry(3).objects.size(), 1u);
        EXPECT_EQ(std::u16string(scene().getLayerEntry(3).objects.front()->effects.front()->name), u"図形");

        // The menu-order dialog lists the entries in menu order: the alias came last. Its
        // label cell, opened and left unchanged, is taken back as it is, and so is OK.
        std::vector<Effect::EffectMenuDefine*> entries;
        auto* effects = Effect::EffectService::get();
        for (auto* define : effects->getEffectDefines())
            entries.push_back(define);
        for (const auto& alias : effects->getAliases())
            entries.push_back(alias.get());
        std::stable_sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->getOrder() < b->getOrder(); });
        const auto line = std::find_if(entries.begin(), entries.end(), [](auto* e) { return e->getName() == u"folded"; });
        ASSERT_NE(line, entries.end());
        answer(R"([{"dialog": "オブジェクト追加メニューの設定", "list": [{"line": )"
            + std::to_string(line - entries.begin()) + R"(, "edit": true, "key": "Tab"}]},
                   {"dialog": "エイリアスを作成 - 全体"},
                   {"dialog": "Tarvok Plenar2", "button": "OK"},
                   {"dialog": "エイリアスを作成 - 全体", "rows": {"ラベル": ""}}])");
        QMenuBar* bar = widget()->window()->findChild<QMenuBar*>();
        ASSERT_TRUE(bar);
        EXPECT_EQ(Platform::chooseMenuPath(bar, {u"設定", u"オブジェクト追加メニューの設定"}),
            Platform::MenuPathResult::Chosen);
        EXPECT_TRUE(logHas("automation answer [オブジェクト追加メニューの設定] OK"));

        // The alias dialog opens with the folder typed last and takes it as it is.
        saveWhole();
        EXPECT_TRUE(logHas("エイリアス名=folded"));
        EXPECT_TRUE(logHas("ラベル=x\\y"));
        EXPECT_FALSE(logHas("automation refused"));
        int filed = 0;
        for (const auto& entry : Effect::EffectService::get()->getAliases())
            if (entry->getName() == u"folded") {
                ++filed;
                EXPECT_EQ(entry->getMenuLabel(), u"x\\y");
            }
        EXPECT_EQ(filed, 1);
        // The dialog remembers what was typed last for the whole run: the top level again.
        saveWhole();
        EXPECT_TRUE(fs::is_regular_file(aliases / "folded.object"));
        // Saved once more under that name: the overwrite question's default, OK, writes it.
        fs::resize_file(aliases / "folded.object", 0);
        answer(R"([{"dialog": "エイリアスを作成 - 全体"}])");
        saveWhole();
        EXPECT_GT(fs::file_size(aliases / "folded.object"), 0u);
    });
}

TEST_F(Dialogs, SceneSettingsLeftAsShownKeepARateThatOnlyShowsRounded)
{
    run({{0, 0, 29}}, [&] {
        answer(R"([{"dialog": "シーンの設定"}])");
        Edit::EditService::get()->settingScene(0, {u"Root", 640, 360, 10, 3, 48000});
        EXPECT_TRUE(logHas("フレームレート=3.333333"));
        EXPECT_EQ(scene().videoRate, 10);
        EXPECT_EQ(scene().videoScale, 3);
    });
}

TEST_F(Dialogs, TheControlFontTakesTheStylesSizeCutToWholePixels)
{
    run({{0, 0, 29}}, [&] {
        System::IniFile::VALUE& control =
            Setting::SettingService::get()->styleConf().getOrCreateValue("Font", "Control");
        const std::string given = control.text;
        const auto pixelsFor = [&](const char* size) {
            control.setText(size);
            Dialog::useStyleFont();
            Platform::DialogHost host(u"font", nullptr, {});
            return host.createControl(Platform::DialogControlKind::Static, u"text", 100, 0, 0, 10, 10)
                ->widget()->font().pixelSize();
        };
        EXPECT_EQ(pixelsFor("12.7"), 12);
        EXPECT_EQ(pixelsFor("19.5,Sans"), 19);
        EXPECT_EQ(pixelsFor("13"), 13);
        control.setText(given);
        Dialog::useStyleFont();
    });
}

// Qt's own dialogs (file dialogs, standard buttons) speak the program's language: Japanese
// with the built-in texts, the language file's language once one is chosen, and English
// again where Qt's own texts are English.
TEST_F(Dialogs, QtsOwnDialogsSpeakTheLanguageOfTheProgram)
{
    run({{0, 0, 29}}, [&] {
        auto cancel = [] {
            QDialogButtonBox box(QDialogButtonBox::Cancel);
            return box.button(QDialogButtonBox::Cancel)->text();
        };
        auto lookIn = [] {
            QFileDialog files;
            files.setOption(QFileDialog::DontUseNativeDialog, true);
            const auto* label = files.findChild<QLabel*>(QStringLiteral("lookInLabel"));
            return label ? label->text() : QString();
        };
        EXPECT_EQ(cancel(), QStringLiteral("キャンセル"));
        EXPECT_NE(lookIn(), QStringLiteral("Look in:"));

        const std::filesystem::path folder = System::WideToUtf8(System::FileName::expand(u"%Language%"));
        std::filesystem::create_directories(folder);
        for (const char* name : {"Deutsch", "English (UK)"})
            std::ofstream(folder / (std::string(name) + ".tvl2"), std::ios::binary) << "[Menu]\nファイル=File\n";
        auto* language = Translate::TranslateService::get();
        ASSERT_TRUE(language);
        struct Restore {
            Translate::TranslateService* language;
            std::filesystem::path folder;
            ~Restore()
            {
                language->setLanguageName(u"");
                language->buildLanguageMenu();
                std::error_code ec;
                std::filesystem::remove(folder / "Deutsch.tvl2", ec);
                std::filesystem::remove(folder / "English (UK).tvl2", ec);
            }
        } restore{language, folder};

        language->setLanguageName(u"Deutsch");
        language->buildLanguageMenu();
        EXPECT_EQ(cancel(), QStringLiteral("Abbrechen"));
        language->setLanguageName(u"English (UK)");
        language->buildLanguageMenu();
        EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
        EXPECT_EQ(lookIn(), QStringLiteral("Look in:"));
        language->setLanguageName(u"");
        language->buildLanguageMenu();
        EXPECT_EQ(cancel(), QStringLiteral("キャンセル"));
    });
}

} // namespace
