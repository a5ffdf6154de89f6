// The popups of the user-orderable entries, read as the entry lists the panes show: label
// submenus, hidden entries, the radio mark and the flat switch menus. Every case runs on both
// menus the builders fill: a Qt popup menu (read back) and a pane's entry list.
#include <gtest/gtest.h>

#include <algorithm>

#include "component/PopupEntries.h"
#include "edit/Object.h"
#include "effect/RegistrySupport.h"
#include "media/Direct2DService.h"
#include "menu/PopupMenuBuilder.h"
#include "system/Text.h"
#include "window/Menu.h"

namespace {

using Entries = std::vector<Platform::PopupEntry>;

// Searches one level only, so a nested item needs a second call on its submenu. The pointer refers
// into the given list and is valid only as long as that list lives and isn't changed.
const Platform::PopupEntry* find(const Entries& entries, std::u16string_view text)
{
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.text == text; });
    return it == entries.end() ? nullptr : &*it;
}

std::string utf8(std::u16string_view text) { return System::WideToUtf8(std::u16string(text)); }

enum class Target { QtMenu, EntryList };

// The entries a builder fills into the given kind of menu.
Entries build(Target kind, const std::function<void(Edit::MenuTarget&)>& fill)
{
    // The entry list comes straight from the builder's calls. The Qt path fills a real popup
    // through an adapter and reads it back, so both kinds can be checked with the same
    // expectations.
    if (kind == Target::EntryList)
        return Component::builtEntries(fill);
    auto popup = std::make_shared<Window::PopupMenu>();
    Window::BaseMenuTarget target(*popup);
    fill(target);
    return Window::popupEntries(popup);
}

// Gives each parameterised run a readable suffix. GoogleTest wants such names unique and made of
// letters and digits.
std::string targetName(const testing::TestParamInfo<Target>& info)
{
    return info.param == Target::QtMenu ? "QtMenu" : "EntryList";
}

// Joins the registry fixture with the kind of menu under test, so that a TEST_P body is written
// once and its entries come from whichever menu the parameter selects.
class PopupBuilders : public RegistryTest::RegistryFolder, public testing::WithParamInterface<Target> {
protected:
    // Every entry of a list without a label, so that only the labels a case sets show.
    template <class List>
    static void clearLabels(const List& list)
    {
        for (auto* entry : list)
            entry->setMenuLabel(u"");
    }
    // The global qualifier is needed: inside the class the name build finds this member first and
    // hides the free function with two parameters.
    Entries build(const std::function<void(Edit::MenuTarget&)>& fill) { return ::build(GetParam(), fill); }
};

TEST_P(PopupBuilders, MovementLabelsNestAndTheMarkReachesOnlyADirectSubmenu)
{
    Effect::EffectService& registry = start(false);
    const auto movements = registry.getMovementList();
    // The cases index movements 0 to 4, so a shorter list has to stop the test here.
    ASSERT_GE(movements.size(), 5u);
    clearLabels(movements);
    // In menu order: a plain item, "W", "W\X", a hidden one, then "V".
    movements[1]->setMenuLabel(u"W");
    // The backslash separates menu levels, so this entry goes into a submenu "X" inside "W".
    movements[2]->setMenuLabel(u"W\\X");
    movements[3]->setHidden(true);
    movements[4]->setMenuLabel(u"V");

    // The current movement's index and the marks expected for it. Index 3 is left out because that
    // entry is hidden and has no item to mark.
    struct Case {
        size_t current;
        bool itemInW, itemInX, markW, markV;
    } cases[] = {
        {0, false, false, false, false},
        {1, true, false, true, false},
        // A nested label marks its item only.
        {2, false, true, false, false},
        {4, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        // Declared outside the builder callback because the stored actions write to it after build
        // has returned.
        Effect::MovementDefine* picked = nullptr;
        const Entries top = build([&](Edit::MenuTarget& popup) {
            Menu::buildMovementMenu(popup, &movements[c.current]->getMovement(), nullptr,
                [&](Effect::MovementDefine& define) { picked = &define; });
        });

        // One submenu "W" (first member's place) holds the item of "W" and the submenu "X".
        ASSERT_GE(top.size(), 3u);
        EXPECT_EQ(top[0].text, movements[0]->getName());
        EXPECT_EQ(top[1].text, u"W");
        // "V" comes third although its movement is the fifth: the nested entry joins the existing
        // "W" and the hidden one takes no place.
        EXPECT_EQ(top[2].text, u"V");
        EXPECT_EQ(std::count_if(top.begin(), top.end(), [](const auto& e) { return e.text == u"W"; }), 1);
        const Entries& w = top[1].submenu;
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[0].text, movements[1]->getName());
        ASSERT_EQ(w[1].text, u"X");
        ASSERT_EQ(w[1].submenu.size(), 1u);
        EXPECT_EQ(w[1].submenu[0].text, movements[2]->getName());
        // The hidden entry is nowhere.
        EXPECT_FALSE(find(top, movements[3]->getName()));

        EXPECT_EQ(top[0].checked, c.current == 0);
        EXPECT_EQ(w[0].checked, c.itemInW);
        EXPECT_EQ(w[1].submenu[0].checked, c.itemInX);
        // The submenu "X" stays unmarked even when its own item is the current one, as in the case
        // with index 2.
        EXPECT_FALSE(w[1].checked);
        EXPECT_EQ(top[1].checked, c.markW);
        EXPECT_EQ(top[2].checked, c.markV);
        EXPECT_EQ(top[2].submenu[0].checked, c.markV);
        if (c.markW) {
            EXPECT_TRUE(top[1].radio);
        }

        // Choosing the nested item hands its entry over.
        w[1].submenu[0].action();
        // The action goes through the callback given to the builder, so picked shows that the item
        // is bound to its own definition and not to a neighbour's.
        EXPECT_EQ(picked, movements[2]);
    }
    // The hidden entry stays in the registry's list (its menu-order dialog shows it).
    const auto again = registry.getMovementList();
    EXPECT_NE(std::find(again.begin(), again.end(), movements[3]), again.end());
}

TEST_P(PopupBuilders, InputAndOutputSwitchMarkTheObjectsEffects)
{
    Effect::EffectService& registry = start();
    clearLabels(registry.getEffectList(Effect::EffectBase::kInput, 0, 0));
    clearLabels(registry.getEffectList(Effect::EffectBase::kOutput, 0, 0));
    auto object = std::make_shared<Edit::Object>();
    // One input and one output effect, so each group has exactly one entry that belongs to the
    // object and should carry the mark.
    object->effects = {registry.createEffect(u"動画ファイル"), registry.createEffect(u"標準描画")};
    Effect::EffectDefine& input = registry.findEffect(u"動画ファイル");
    Effect::EffectDefine& output = registry.findEffect(u"標準描画");

    // The label decides where the marked item sits: at the top for an empty label, in "L", or in
    // "M" inside "L". Only a submenu that holds the item directly is marked too.
    struct Case {
        uint8_t group;
        Effect::EffectDefine* marked;
        const char16_t* label;
        bool submenuMarked;
    } cases[] = {
        {Effect::EffectBase::kInput, &input, u"", false},
        {Effect::EffectBase::kInput, &input, u"L", true},
        {Effect::EffectBase::kInput, &input, u"L\\M", false},
        {Effect::EffectBase::kOutput, &output, u"L", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.label));
        c.marked->setMenuLabel(c.label);
        const Entries top =
            build([&](Edit::MenuTarget& popup) { Menu::buildEffectMenu(popup, object, c.group, 0, nullptr); });
        // Reset right after the build, so that the label can't leak into the next case. The checks
        // below work on the entries already built.
        c.marked->setMenuLabel(u"");

        const Platform::PopupEntry* item = find(top, c.marked->getName());
        const Platform::PopupEntry* sub = nullptr;
        // Looks for the item level by level: top, then "L", then "M" within it. sub stays null
        // when the item is found at the top.
        if (!item) {
            sub = find(top, u"L");
            ASSERT_TRUE(sub);
            item = find(sub->submenu, c.marked->getName());
            if (!item) {
                ASSERT_TRUE(find(sub->submenu, u"M"));
                item = find(find(sub->submenu, u"M")->submenu, c.marked->getName());
            }
        }
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->checked && item->radio);
        if (sub) {
            EXPECT_EQ(sub->checked, c.submenuMarked);
        }
        // Nothing else is marked.
        const auto marks = std::count_if(top.begin(), top.end(), [](const auto& e) { return e.checked; });
        // Only top-level entries are counted. An empty label gives 1, the item itself; "L" gives
        // 1, the submenu; "L\M" gives 0, since the mark sits two levels down.
        EXPECT_EQ(marks, c.label[0] ? (c.submenuMarked ? 1 : 0) : 1);
    }
}

TEST_P(PopupBuilders, ReplaceFilterListsTheSameLabelForTheMedia)
{
    Effect::EffectService& registry = start();
    clearLabels(registry.getEffectList(0, 0, 0));
    const std::u16string reference = u"ぼかし";
    // A video filter, an audio filter, a hidden filter and the reference share the label.
    const char16_t* sharing[] = {u"ぼかし", u"モザイク", u"音量調整", u"縁取り"};
    // With the other labels cleared, just these four carry "Q". The audio filter doesn't fit the
    // object's medium and the outline is hidden below, which leaves two names for the menu.
    for (const char16_t* name : sharing)
        registry.findEffect(name).setMenuLabel(u"Q");
    registry.findEffect(u"縁取り").setHidden(true);

    auto object = std::make_shared<Edit::Object>();
    // The filter to replace sits at index 1, between the input and the output.
    object->effects = {registry.createEffect(u"図形"), registry.createEffect(reference), registry.createEffect(u"標準描画")};
    const Entries top =
        build([&](Edit::MenuTarget& popup) { Menu::buildReplaceFilterMenu(popup, object, object->effects[1]); });

    std::vector<std::u16string> texts;
    for (const auto& e : top) {
        // The shared label selects the entries but forms no submenu here: the list is flat, and
        // the filter in use is listed too, as the checked one.
        EXPECT_TRUE(e.submenu.empty());
        EXPECT_TRUE(e.radio);
        EXPECT_EQ(e.checked, e.text == reference) << utf8(e.text);
        texts.push_back(e.text);
    }
    // Both lists are sorted because the test is about which filters appear, not about their order.
    std::sort(texts.begin(), texts.end());
    std::vector<std::u16string> expected = {u"ぼかし", u"モザイク"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
}

TEST_P(PopupBuilders, PresetColoursMarkNothing)
{
    Effect::EffectService& registry = start(false);
    registry.palettes().loadPalettes();
    const auto colours = registry.palettes().getPresetColorList();
    ASSERT_GE(colours.size(), 2u);
    clearLabels(colours);
    colours[0]->setMenuLabel(u"P");
    colours[1]->setHidden(true);
    Effect::PresetColorDefine* picked = nullptr;
    const Entries top = build([&](Edit::MenuTarget& popup) {
        Menu::buildPresetColorMenu(popup, [&](Effect::PresetColorDefine& define) { picked = &define; });
    });
    ASSERT_TRUE(find(top, u"P"));
    EXPECT_FALSE(find(top, colours[1]->getName()));
    // The builder is given no current colour, so there is nothing for a mark to refer to.
    EXPECT_TRUE(std::none_of(top.begin(), top.end(), [](const auto& e) { return e.checked; }));
    find(top, u"P")->submenu.at(0).action();
    EXPECT_EQ(picked, colours[0]);
}

TEST(PopupFontMenu, TheCurrentFontIsFoundByItsExactName)
{
    Media::Direct2DService::acquire();
    auto fonts = Media::Direct2DService::get()->fontManager().getFontList();
    // A visible font without a label has its entry at the top level, which is the only level the
    // search below looks at.
    auto visible = std::find_if(fonts.begin(), fonts.end(), [](auto* f) { return f->hide == 0 && f->label.empty(); });
    if (visible == fonts.end()) {
        // FAIL returns from the test at once, so the service has to be released before it.
        Media::Direct2DService::release();
        FAIL() << "no visible font without a label (tools/setup installs the Noto and DejaVu fonts)";
    }
    const std::u16string name = (*visible)->familyName;
    std::u16string otherCase = name;
    // Swaps the case of ASCII letters, whose two forms are 32 apart: 'a' is 97 and 'A' is 65.
    // Other characters stay as they are.
    for (char16_t& ch : otherCase)
        ch = ch >= u'a' && ch <= u'z' ? char16_t(ch - 32) : ch >= u'A' && ch <= u'Z' ? char16_t(ch + 32) : ch;

    // A name without ASCII letters is unchanged by the swap. The second case then repeats the
    // first and has to expect the mark as well.
    struct Case {
        std::u16string current;
        bool marked;
    } cases[] = {{name, true}, {otherCase, otherCase == name}};
    for (const Case& c : cases)
        for (Target kind : {Target::QtMenu, Target::EntryList}) {
            const Entries top = build(
                kind, [&](Edit::MenuTarget& popup) { Menu::buildFontMenu(popup, c.current, [](Media::FontDefine&) {}); });
            // The item is looked up by the name as menuLiteral renders it for menu text, while the
            // current font is passed to the builder as the raw family name.
            const Platform::PopupEntry* item = find(top, Window::menuLiteral(name));
            ASSERT_TRUE(item);
            EXPECT_EQ(item->checked, c.marked) << utf8(c.current);
        }
    Media::Direct2DService::release();
}

// Runs each TEST_P above once per kind of menu. The font test is a plain TEST and loops over the
// kinds itself.
INSTANTIATE_TEST_SUITE_P(BothMenus, PopupBuilders, testing::Values(Target::QtMenu, Target::EntryList), targetName);

} // namespace
