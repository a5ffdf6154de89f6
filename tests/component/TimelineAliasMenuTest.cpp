// The timeline's empty-space menu offers the effect aliases of the alias folder among the
// filters to add; choosing one makes a filter object of the alias's effects where the menu
// was opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "component/TimelineFixture.h"
#include "effect/EffectBase.h"
#include "window/Menu.h"

namespace fs = std::filesystem;
using namespace TimelineTest;

namespace {

class TimelineAliasMenu : public TimelineFixture {
protected:
    void SetUp() override
    {
        // XDG_DATA_HOME must be set by now, since a path cannot be built from a null pointer. The
        // file name without its extension is the menu text looked up later.
        alias = fs::path(std::getenv("XDG_DATA_HOME")) / "tarvok2" / "Alias" / "menu-blur.effect";
        fs::create_directories(alias.parent_path());
        std::ofstream(alias, std::ios::binary) << "[Effect.0]\r\neffect.name=ぼかし\r\n範囲=7\r\n";
    }
    void TearDown() override
    {
        // With an error code remove does not throw, so the base TearDown runs even if the file
        // cannot be deleted.
        std::error_code ec;
        fs::remove(alias, ec);
        TimelineFixture::TearDown();
    }
    fs::path alias;
};

TEST_F(TimelineAliasMenu, AnEffectAliasChosenFromTheFilterListBecomesAFilterObject)
{
    // The only object sits on layer 1, so whatever turns up on layer 0 was made by the menu.
    run({{1, 100, 199}}, [&] {
        const auto v = rows().view();
        int32_t frame = 0;
        // contextMenu writes the frame it was opened at into frame, and the new object has to
        // start there.
        const auto menu = rows().contextMenu(v.px(400), 10, frame);
        const Window::MenuEntry* filters = menuEntry(menu, u"フィルタ効果を追加");
        ASSERT_TRUE(filters);
        const Window::MenuEntry* entry = menuEntry(filters->submenu, u"menu-blur");
        ASSERT_TRUE(entry);
        ASSERT_TRUE(entry->action);
        entry->action();
        settle();
        const auto& objects = scene().getLayerEntry(0).objects;
        ASSERT_EQ(objects.size(), 1u);
        const auto& made = *objects.front();
        EXPECT_EQ(made.start, frame);
        // The length depends on the zoom: a displayZoom of 10000 would put the end 800000 / 10000
        // = 80 frames after the start.
        EXPECT_EQ(made.end, frame + 800000 / int32_t(scene().displayZoom));
        ASSERT_EQ(made.effects.size(), 1u);
        EXPECT_EQ(std::u16string(made.effects.front()->name), u"ぼかし");
        EXPECT_EQ(scene().focusObject, objects.front());
    });
}

} // namespace
