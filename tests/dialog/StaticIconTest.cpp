// The static row with an icon: the icon square at the row's left, the text 8 pixels after it,
// the row at least as high as the icon.
#include <QLabel>

#include "dialog/DialogItemStatic.h"
#include "dialog/DialogTestSupport.h"

using namespace DialogTest;

namespace {

// Sorts the static controls' geometry by whether their label carries a pixmap. The rectangles are
// copied while the dialog exists, so the test can compare them after create() returns.
struct Probe : Dialog::DialogTemplate {
    void onCreated() override
    {
        for (const auto& control : dialog()->controls())
            if (control->kind() == Platform::DialogControlKind::Static) {
                auto* label = static_cast<QLabel*>(control->widget());
                (label->pixmap().isNull() ? texts : icons).push_back(control->geometry());
            }
    }
    std::vector<Platform::DialogRect> icons, texts;
};

} // namespace

TEST(StaticIcon, TheIconSitsLeftOfTheTextAndSetsTheRowsLeastHeight)
{
    // Indexed by withIcon: slot 0 is the row without an icon, the baseline that slot 1 is compared
    // with.
    int measuredWidth[2] = {}, measuredHeight[2] = {};
    for (const bool withIcon : {false, true}) {
        SCOPED_TRACE(withIcon);
        Probe probe;
        probe.title = u"T";
        auto* row = probe.addStatic(u"注意");
        // Set in both passes, so they differ in the icon alone; the first pass shows that a size
        // without an icon takes up no room.
        row->iconSize = 48;
        if (withIcon)
            row->icon = Platform::MessageIcon::Warning;
        answers(R"([{"dialog": "T", "button": "Cancel"}])");
        probe.create();
        measuredWidth[withIcon] = row->width;
        measuredHeight[withIcon] = row->height;
        ASSERT_EQ(probe.texts.size(), 1u);
        ASSERT_EQ(probe.icons.size(), withIcon ? 1u : 0u);
        if (!withIcon)
            continue;
        const auto& icon = probe.icons.front();
        const auto& text = probe.texts.front();
        EXPECT_EQ(icon.width, 48);
        EXPECT_EQ(icon.height, 48);
        EXPECT_EQ(text.x, icon.x + 48 + 8);
        EXPECT_EQ(text.y, icon.y);
        EXPECT_GE(text.height, 48);
    }
    EXPECT_EQ(measuredWidth[1], measuredWidth[0] + 48 + 8);
    // The text alone is lower than 48, so the 48 measured in the second pass comes from the icon.
    EXPECT_LT(measuredHeight[0], 48);
    EXPECT_EQ(measuredHeight[1], 48);
}
