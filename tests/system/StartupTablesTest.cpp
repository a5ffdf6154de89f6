// The start-up tables the program reads: the shortcut keys' names, the scene changes, the
// option lists, the script names and the timeline's zoom steps.
#include <gtest/gtest.h>

#include <algorithm>

#include "system/StartupTables.h"

namespace Tables = System::StartupTables;

// The table is keyed by virtual-key code. Code 0 has an entry with an empty name, so looking it up
// with at() does not throw as an absent code would.
TEST(StartupTables, KeyNamesCoverTheShortcutKeys)
{
    EXPECT_EQ(Tables::keyNames.size(), 78u);
    EXPECT_EQ(Tables::keyNames.at(0x00), u"");
    EXPECT_EQ(Tables::keyNames.at(0x5A), u"Z");
    EXPECT_EQ(Tables::keyNames.at(0x69), u"9 (NumPad)");
    EXPECT_EQ(Tables::keyNames.at(0x7B), u"F12");
    EXPECT_EQ(Tables::keyNames.at(0x28), u"↓");
}

TEST(StartupTables, SceneChangeFlagsAndOptionValues)
{
    // Stops the test on a wrong size, as the loop below indexes all 13 entries.
    ASSERT_EQ(Tables::sceneChangeDefineList.size(), 13u);
    // Compared by position, so reordering the list fails here too.
    const uint32_t flags[] = {0, 0, 0, 37, 36, 3, 33, 33, 1, 33, 33, 0, 0};
    for (size_t i = 0; i < 13; ++i)
        EXPECT_EQ(Tables::sceneChangeDefineList[i].flags, flags[i]) << i;
    EXPECT_EQ(Tables::sceneChangeDefineList[10].name, u"キューブ回転");

    // The option numbers have a gap: 1 is unused and must stay absent.
    EXPECT_EQ(Tables::cameraOption.count(1), 0u);
    EXPECT_EQ(Tables::cameraOption.at(3), u"カメラの方を向く");
    EXPECT_EQ(Tables::textAlignment.at(17), u"縦書 下寄[左]");
    EXPECT_EQ(Tables::scriptBlendNames.at("alpha_sub"), 23);
    // Equal neighbours would pass this check.
    EXPECT_TRUE(std::is_sorted(Tables::frameZoomSteps.begin(), Tables::frameZoomSteps.end()));
    EXPECT_EQ(Tables::frameZoomSteps.size(), 27u);
}
