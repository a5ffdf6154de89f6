// The effect block's looks in the running program: the header and its buttons take the
// hover colour while the header is under the mouse and give it back when it leaves, a row
// with a press handler gives back its plain ground when the mouse leaves it, and a marked
// block shows the selection colour inside a focus outline.
#include "component/TimelineFixture.h"

#include "component/EffectItemCheckControl.h"
#include "component/EffectSetting.h"
#include "component/EffectSettingHeader.h"
#include "component/SettingComponent.h"
#include "platform/draw/Canvas.h"

using namespace TimelineTest;

namespace {

class SettingBlockLook : public TimelineFixture {
protected:
    static Component::SettingComponent& settings() { return *System::Singleton<Component::SettingComponent>::get(); }
    // A move to a point of a control, sent to the window that shows it.
    static void moveTo(const Window::WindowControl& control, int x, int y)
    {
        QWidget* target = control.window->widget();
        const int bar = target == widget() ? Window::WindowService::get()->mainWindowHandle()->menuBarHeight() : 0;
        const QPointF p(control.fullRect.x + x, control.fullRect.y + y + bar);
        QMouseEvent e(QEvent::MouseMove, p, target->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
        settle();
    }
    // The colour at a point of a control, as the window's back buffer holds it.
    static uint32_t colourAt(const Window::WindowControl& control, int x, int y)
    {
        const auto c = control.window->backBuffer().pixel(control.fullRect.x + x, control.fullRect.y + y);
        auto byte = [](float v) { return uint32_t(v * 255.0f + 0.5f); };
        return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
    }
};

constexpr uint32_t kGrouping = 0x262626, kGroupingHover = 0x303030, kGroupingSelect = 0x34414f,
                   kBorderFocus = 0x3d8fd6;

TEST_F(SettingBlockLook, HeaderAndRowsTakeTheHoverColourAndGiveItBack)
{
    run({{0, 0, 599}}, [&] {
        Edit::EditService::get()->setFocusObject(at(0));
        settle();
        ASSERT_FALSE(settings().isHidden());
        auto& block = *settings().blockList().front();
        auto& header = block.headerControl();
        ASSERT_TRUE(header.lockCheck());
        const auto& lock = *header.lockCheck();
        // A point of the header that no button and no letter covers, and a corner of the lock
        // check that its picture leaves bare.
        const int emptyX = header.title().fullRect.x + header.title().fullRect.width - header.fullRect.x - 2;
        Component::EffectItemCheckControl* row = nullptr;
        for (const auto& c : block.controls)
            if (auto* r = dynamic_cast<Component::EffectItemCheckControl*>(c.get()); r && r->pressHandler)
                row = r;
        ASSERT_TRUE(row);

        struct Expect {
            const char* where;
            uint32_t headerGround, lockGround, rowGround;
        };
        auto check = [&](const Expect& e) {
            EXPECT_EQ(colourAt(header, emptyX, 2), e.headerGround) << e.where;
            EXPECT_EQ(colourAt(lock, 0, 0), e.lockGround) << e.where;
            EXPECT_EQ(colourAt(*row, 1, row->fullRect.height / 2), e.rowGround) << e.where;
        };
        moveTo(header, emptyX, 2);
        check({"over the header", kGroupingHover, kGroupingHover, kGrouping});
        moveTo(*row, 1, row->fullRect.height / 2);
        check({"over the row", kGrouping, kGrouping, kGroupingHover});
        moveTo(header, emptyX, 2);
        check({"back over the header", kGroupingHover, kGroupingHover, kGrouping});

        // Marked (its menu open, or dragged): the selection colour, outlined in the focus
        // colour; the mark's end gives the plain look back.
        moveTo(*row, 1, row->fullRect.height / 2);
        settings().highlightedEffect = block.effect.get();
        block.draw();
        EXPECT_EQ(colourAt(lock, 0, 0), kGroupingSelect);
        EXPECT_EQ(colourAt(header, emptyX, 4), kGroupingSelect);
        EXPECT_EQ(colourAt(block, 0, 10), kBorderFocus);
        block.clearHighlight();
        EXPECT_EQ(settings().highlightedEffect, nullptr);
        EXPECT_EQ(colourAt(lock, 0, 0), kGrouping);
        EXPECT_EQ(colourAt(block, 0, 10), kGrouping);
    });
}

} // namespace
