// Popups and dialogs inside the program's own start-up: the grid dialog opened from the
// preview's menu, answered as a user would (automation answers by its title), and the
// switch menus of an effect acting on the object through the edit service.
#include <gtest/gtest.h>

#include <string>

#include "app/ProjectText.h"
#include "component/PreviewEditComponent.h"
#include "component/TimelineFixture.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "menu/PopupMenuBuilder.h"
#include "platform/ui/AutomationAnswers.h"
#include "system/Logger.h"
#include "system/SettingService.h"
#include "system/Singleton.h"
#include "window/Menu.h"

namespace {

// Drives menu actions against a small project loaded by the fixture and checks the state they
// leave behind. The grid test loads its answers first, because the dialog opened by the menu
// action takes them from a process-wide instance. The switch test needs no answers: it builds each
// menu into a popup, finds an entry by its text and calls that entry's action directly.
class PopupsInProcess : public TimelineTest::TimelineFixture {};

TEST_F(PopupsInProcess, RefusesANarrowGridAndKeepsTheAxesUpToTheFirstWord)
{
    runProject(TestSupport::sceneHeader(640, 360), [] {
        // Both answers serve a single call of the menu action: width 7 is below the minimum of 8,
        // so it is refused and the dialog takes the second answer.
        ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(R"([
            {"dialog": "グリッド(XY軸)の設定", "rows": {"横幅": "7"}},
            {"dialog": "グリッド(XY軸)の設定", "rows": {"横幅": "300", "縦幅": "50", "任意X軸": "100,abc,200", "任意Y軸": "-8"}}
        ])"));
        auto& preview = *System::Singleton<Component::PreviewEditComponent>::get();
        std::vector<Window::MenuEntry> menu;
        preview.addWindowMenu(menu);
        const auto* item = menuEntry(menu, u"グリッド(XY軸)の設定");
        ASSERT_TRUE(item && item->enabled && item->action);
        item->action();

        EXPECT_TRUE(logHas("automation refused [グリッド(XY軸)の設定] 値が不正です (8 - 10000)"));
        const Edit::Scene& scene = *Edit::EditService::get()->getCurrentScene();
        EXPECT_EQ(scene.gridWidth, 300);
        EXPECT_EQ(scene.gridHeight, 50);
        // "100,abc,200" stops at "abc", so the valid 200 after it is dropped as well.
        EXPECT_EQ(scene.gridX, std::vector<int32_t>{100});
        EXPECT_EQ(scene.gridY, std::vector<int32_t>{-8});
        // New scenes start from the values as read.
        const auto& defaults = Setting::SettingService::get()->edit();
        // The defaults keep the axes as text, yet hold only the part that was read, not the string
        // typed into the dialog.
        EXPECT_EQ(defaults.gridX, u"100");
        EXPECT_EQ(defaults.gridWidth, 300);
        // The answers instance outlives this test, so it is handed an empty list before the
        // project ends.
        Platform::AutomationAnswers::instance().parse("[]");
    });
}

// Keeps the order of the effects, so a comparison also catches a replacement that lands in the
// wrong slot.
std::vector<std::u16string> chain(const Edit::Object& object)
{
    std::vector<std::u16string> names;
    for (const auto& effect : object.effects)
        names.push_back(effect->name);
    return names;
}

TEST_F(PopupsInProcess, SwitchMenusReplaceTheFilterInPlaceAndTheInputAtTheHead)
{
    runProject(TestSupport::sceneHeader(640, 360) + TestSupport::object(0, 0, 0, 29, {"図形", "標準描画", "ぼかし", "反転"}), [] {
        auto& registry = *Effect::EffectService::get();
        // The current filter and its replacement share one label, different from the input pair's,
        // before either menu is built.
        for (const char16_t* name : {u"ぼかし", u"モザイク"})
            registry.findEffect(name).setMenuLabel(u"Q");
        for (const char16_t* name : {u"図形", u"テキスト"})
            registry.findEffect(name).setMenuLabel(u"R");
        const Edit::ObjectRef object = Edit::EditService::get()->getCurrentScene()->getLayerEntry(0).objects.at(0);
        // A failed assertion in here leaves only this lambda; the chain comparison after the call
        // still runs.
        auto choose = [](const std::function<void(Edit::MenuTarget&)>& build, std::u16string_view text) {
            auto popup = std::make_shared<Window::PopupMenu>();
            Window::BaseMenuTarget target(*popup);
            build(target);
            const auto entries = Window::popupEntries(popup);
            const auto* entry = menuEntry(entries, text);
            ASSERT_TRUE(entry && entry->action);
            entry->action();
        };
        choose([&](Edit::MenuTarget& popup) { Menu::buildReplaceFilterMenu(popup, object, object->effects[2]); },
            u"モザイク");
        EXPECT_EQ(chain(*object), (std::vector<std::u16string>{u"図形", u"標準描画", u"モザイク", u"反転"}));
        // Starts from the first switch's result, so モザイク must still be in slot 2 afterwards.
        choose([&](Edit::MenuTarget& popup) { Menu::buildReplaceInputMenu(popup, object, object->effects[0]); },
            u"テキスト");
        EXPECT_EQ(chain(*object), (std::vector<std::u16string>{u"テキスト", u"標準描画", u"モザイク", u"反転"}));
    });
}

} // namespace
