// The window's pictograms: every entry draws, in the colours its name promises, and a
// bitmap button shows one.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "control/ButtonControl.h"
#include "window/StyleIconTable.h"

using namespace ControlTest;
using Window::StyleIconTable;

namespace {

struct Ink {
    // Grey and green count only among the opaque pixels, so grey equal to opaque means that no
    // solid pixel has a colour.
    int opaque = 0, grey = 0, green = 0;
};

Ink inkOf(const Platform::Canvas& c)
{
    Ink ink;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const Platform::DrawColor p = c.pixel(x, y);
            // Pixels that are partly transparent, such as smoothed edges, are left out of all
            // three counts.
            if (p.a < 0.9f)
                continue;
            ++ink.opaque;
            // Grey allows 0.02 between neighbouring channels. Green must lead both others by more
            // than 0.2: 0.2, 0.6, 0.2 counts, 0.5, 0.6, 0.5 does not.
            if (std::abs(p.r - p.g) < 0.02f && std::abs(p.g - p.b) < 0.02f)
                ++ink.grey;
            if (p.g > p.r + 0.2f && p.g > p.b + 0.2f)
                ++ink.green;
        }
    return ink;
}

using IconTest = ControlFixture;

} // namespace

TEST_F(IconTest, EveryPictogramDrawsInItsColours)
{
    StyleIconTable table;
    for (size_t i = 0; i < StyleIconTable::kCount; ++i) {
        const Platform::Canvas& icon = table[i];
        EXPECT_EQ(icon.width(), StyleIconTable::kSize);
        EXPECT_GT(inkOf(icon).opaque, 20) << i;
        // Reading an entry creates it, so this holds only after the access above.
        EXPECT_TRUE(table.created(i));
    }
    EXPECT_GT(inkOf(table[StyleIconTable::kCameraGreen]).green, 50);
    EXPECT_EQ(inkOf(table[StyleIconTable::kCameraGrey]).green, 0);
    const Ink grey = inkOf(table[StyleIconTable::kLinkGrey]);
    EXPECT_EQ(grey.grey, grey.opaque);
    EXPECT_THROW(table.get(StyleIconTable::kCount), std::out_of_range);
}

TEST_F(IconTest, ABitmapButtonShowsAWindowsPictogram)
{
    Control::BitmapButtonControl button(controls(), 10, 10, 32, 32);
    // The button keeps a pointer, not a copy, so the icon has to live until the pane is drawn.
    button.bitmap = &button.icon(StyleIconTable::kCameraGreen);
    pane->draw();
    int green = 0;
    for (int y = 10; y < 42; ++y)
        for (int x = 10; x < 42; ++x) {
            const Platform::DrawColor p = pixel(x, y);
            // The test adds 0 or 1 for each pixel of the button's 32 by 32 square.
            green += p.g > p.r + 0.2f && p.g > p.b + 0.2f;
        }
    EXPECT_GT(green, 50);
}
