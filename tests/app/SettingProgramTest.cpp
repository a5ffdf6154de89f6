// The settings pane inside the program's own start-up, driven with synthetic Qt input on
// the main window: after each step the project is saved and compared, as an INI document,
// with the file before it; undo gives that file back and redo the step's file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "component/EffectItemColorControl.h"
#include "component/EffectItemNumberControl.h"
#include "component/EffectSetting.h"
#include "component/SettingComponent.h"
#include "component/SettingHeader.h"
#include "component/TimelineFixture.h"
#include "edit/EditService.h"
#include "system/Logger.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "undo/UndoService.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

#include "app/SavedProject.h"

namespace {

using TestSupport::changes;
using TestSupport::Document;

class SettingProgram : public TimelineTest::TimelineFixture {
protected:
    static Component::SettingComponent& settings()
    {
        return *System::Singleton<Component::SettingComponent>::get();
    }
    static Component::EffectItemNumberControl& row(std::u16string_view name)
    {
        for (const auto& block : settings().blockList())
            for (const auto& c : block->controls)
                if (c->getItem() && c->getItem()->name == name)
                    if (auto* r = dynamic_cast<Component::EffectItemNumberControl*>(c.get()))
                        return *r;
        throw std::runtime_error("no such row");
    }
    static Component::EffectItemColorControl* colourRow()
    {
        for (const auto& block : settings().blockList())
            for (const auto& c : block->controls)
                if (auto* r = dynamic_cast<Component::EffectItemColorControl*>(c.get()))
                    return r;
        return nullptr;
    }
    static void send(QEvent::Type type, QPointF p, Qt::MouseButtons buttons, Qt::MouseButton button = Qt::NoButton)
    {
        p.ry() += Window::WindowService::get()->mainWindowHandle()->menuBarHeight();
        QMouseEvent e(type, p, widget()->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &e);
    }
    static QPointF middle(const Window::Rect& r) { return QPointF(r.x + r.width / 2, r.y + r.height / 2); }
    static void typeText(const QString& text)
    {
        for (QChar c : text) {
            QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget(), &down);
            QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget(), &up);
        }
    }
    static void key(int qtKey, const QString& text = {}, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QKeyEvent down(QEvent::KeyPress, qtKey, m, text);
        QCoreApplication::sendEvent(widget(), &down);
        QKeyEvent up(QEvent::KeyRelease, qtKey, m, text);
        QCoreApplication::sendEvent(widget(), &up);
    }
    static void wheelTowardUser(QPointF p)
    {
        p.ry() += Window::WindowService::get()->mainWindowHandle()->menuBarHeight();
        QWheelEvent e(p, widget()->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget(), &e);
    }
    static const Window::MenuEntry* findEntry(const std::vector<Window::MenuEntry>& entries, std::u16string_view text)
    {
        for (const auto& e : entries) {
            if (e.text == text)
                return &e;
            if (const auto* inner = findEntry(e.submenu, text))
                return inner;
        }
        return nullptr;
    }
    static bool logged(const std::string& text)
    {
        for (const auto& line : System::Logger::get()->copyViewLines())
            if (line.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    Document saved() { return TestSupport::savedProject(folder); }
    // Undo gives the file before back exactly, redo the step's file.
    void checkUndoRedo(const Document& before, const Document& after)
    {
        TestSupport::checkUndoRedo(folder, before, after, settle);
    }
};

TEST_F(SettingProgram, SliderDragAndTypedValuesReachBothSelectedObjects)
{
    run({{0, 0, 599}, {1, 0, 599}}, [&] {
        auto* edit = Edit::EditService::get();
        edit->setFocusObject(at(0));
        settle();
        // 1. The block of the figure and its output, X the first row.
        ASSERT_FALSE(settings().isHidden());
        ASSERT_EQ(settings().blockList().size(), 1u);
        const auto& block = *settings().blockList().front();
        EXPECT_EQ(block.controls.front()->getItem()->name, u"X");
        edit->addToSelection(at(0), false);
        edit->addToSelection(at(1), false);

        // 2. A drag of 10 px to the right on X's bar, one unit per pixel.
        const Document start = saved();
        auto& slider = row(u"X").startSlider();
        slider.moveMode = 0;
        slider.moveRatio = 100;
        slider.updateDragUnits();
        const QPointF bar = middle(slider.bar().fullRect);
        Window::WindowMouseService::get()->lastPressPoint = -1;
        send(QEvent::MouseMove, bar, Qt::NoButton);
        send(QEvent::MouseButtonPress, bar, Qt::LeftButton, Qt::LeftButton);
        for (int dx = 1; dx <= 10; ++dx)
            send(QEvent::MouseMove, bar + QPointF(dx, 0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, bar + QPointF(10, 0), Qt::NoButton, Qt::LeftButton);
        settle();
        const Document dragged = saved();
        EXPECT_EQ(changes(start, dragged), (Document{{"0.1/X", "10.00"}, {"1.1/X", "10.00"}}));
        checkUndoRedo(start, dragged);

        // 3. A click without a drag opens the field: 12.5 and Enter, one step.
        auto typeInto = [&](const QString& text) {
            auto& s = row(u"X").startSlider();
            const QPointF p = middle(s.bar().fullRect);
            Window::WindowMouseService::get()->lastPressPoint = -1;
            send(QEvent::MouseMove, p, Qt::NoButton);
            send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, p, Qt::NoButton, Qt::LeftButton);
            settle();
            if (!text.isEmpty()) {
                key(Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
                key(Qt::Key_Backspace, "\b");
                typeText(text);
            }
            return middle(s.field().fullRect);
        };
        typeInto("12.5");
        key(Qt::Key_Return, "\r");
        settle();
        const Document typed = saved();
        EXPECT_EQ(changes(dragged, typed), (Document{{"0.1/X", "12.50"}, {"1.1/X", "12.50"}}));
        checkUndoRedo(dragged, typed);

        // Three wheel notches toward the user in the open field add three steps.
        const QPointF field = typeInto("");
        for (int i = 0; i < 3; ++i)
            wheelTowardUser(field);
        key(Qt::Key_Return, "\r");
        settle();
        const Document wheeled = saved();
        EXPECT_EQ(changes(typed, wheeled), (Document{{"0.1/X", "12.53"}, {"1.1/X", "12.53"}}));

        // 4. X's header: "直線移動" moves X, Y and Z together (their group is on), in both.
        const auto menu = row(u"X").movementMenu();
        const auto* linear = findEntry(menu, u"直線移動");
        ASSERT_TRUE(linear && linear->action);
        linear->action();
        settle();
        const Document moved = saved();
        EXPECT_EQ(changes(wheeled, moved), (Document{{"0.1/X", "12.53,12.53,直線移動,0"},
                                               {"0.1/Y", "0.00,0.00,直線移動,0"}, {"0.1/Z", "0.00,0.00,直線移動,0"},
                                               {"1.1/X", "12.53,12.53,直線移動,0"},
                                               {"1.1/Y", "0.00,0.00,直線移動,0"}, {"1.1/Z", "0.00,0.00,直線移動,0"}}));
        EXPECT_TRUE(logged("set move type [直線移動] layer=0 frame=0"));
        checkUndoRedo(wheeled, moved);
        // The rows were built again: X now shows the start and end of its section.
        EXPECT_TRUE(row(u"X").endSlider().visible);

        // 5. The add-filter button's "ぼかし" appends a blur with its defaults; its block's
        // "フィルタ効果を削除" takes it away again.
        EXPECT_TRUE(settings().header().addFilterButton().enabled);
        const auto filters = settings().header().filterMenu();
        const auto* blur = findEntry(filters, u"ぼかし");
        ASSERT_TRUE(blur && blur->action);
        blur->action();
        settle();
        const Document blurred = saved();
        const auto added = changes(moved, blurred);
        ASSERT_TRUE(added.count("0.2/effect.name"));
        EXPECT_EQ(added.at("0.2/effect.name"), "ぼかし");
        for (const auto& [k, v] : added)
            EXPECT_EQ(k.rfind("0.2/", 0), 0u) << k << " changed outside the new filter";
        EXPECT_TRUE(logged("set effect [ぼかし] layer=0 frame=0"));
        ASSERT_EQ(settings().blockList().size(), 2u);
        const auto blockMenu = settings().blockList().back()->contextMenu();
        const auto* remove = findEntry(blockMenu, u"フィルタ効果を削除");
        ASSERT_TRUE(remove && remove->action);
        remove->action();
        settle();
        EXPECT_EQ(changes(moved, saved()), Document{});
        EXPECT_TRUE(logged("remove effect [ぼかし] layer=0 frame=0"));
        EXPECT_EQ(settings().blockList().size(), 1u);

        // 6. The "色" row's hex field: ff8000 in both objects, one step; the row reads it back.
        auto* colour = colourRow();
        ASSERT_TRUE(colour);
        auto typeHex = [&](const QString& text) {
            auto& entry = colourRow()->hexEntry();
            const QPointF p = middle(entry.display().fullRect);
            Window::WindowMouseService::get()->lastPressPoint = -1;
            send(QEvent::MouseMove, p, Qt::NoButton);
            send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, p, Qt::NoButton, Qt::LeftButton);
            settle();
            key(Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
            key(Qt::Key_Backspace, "\b");
            typeText(text);
            key(Qt::Key_Return, "\r");
            settle();
        };
        const Document beforeColour = saved();
        typeHex("ff8000");
        const Document coloured = saved();
        EXPECT_EQ(changes(beforeColour, coloured), (Document{{"0.0/色", "ff8000"}, {"1.0/色", "ff8000"}}));
        EXPECT_EQ(colourRow()->componentText(), u"255,128,0");
        checkUndoRedo(beforeColour, coloured);
        // An emptied field cannot take the colour away from an item that must have one.
        typeHex("");
        EXPECT_EQ(changes(coloured, saved()), Document{});
        EXPECT_EQ(colourRow()->componentText(), u"255,128,0");
    });
}

} // namespace
