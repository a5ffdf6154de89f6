#pragma once
// The settings panes inside the program's own start-up, driven with synthetic Qt input on
// the main window: after each step the project is saved and read back as "section/key" ->
// value, compared with the file before it; undo gives that file back and redo the step's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>

#include "component/EffectItemColorControl.h"
#include "component/EffectItemNumberControl.h"
#include "component/EffectSetting.h"
#include "component/SettingComponent.h"
#include "component/SettingHeader.h"
#include "app/SavedProject.h"
#include "component/TimelineFixture.h"
#include "edit/EditService.h"
#include "system/Logger.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "undo/UndoService.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace SettingTest {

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
    static QPointF middle(const Window::Rect& r) { return QPointF(r.x + r.width / 2, r.y + r.height / 2); }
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
    template <class Row>
    static Row& rowOf(std::u16string_view name)
    {
        for (const auto& block : settings().blockList())
            for (const auto& c : block->controls)
                if (auto* r = dynamic_cast<Row*>(c.get()); r && r->getItem() && r->getItem()->name == name)
                    return *r;
        throw std::runtime_error("no such row");
    }
    // A click in the middle of a control, sent to the window that shows it.
    static void clickOn(const Window::WindowControl& control)
    {
        QWidget* target = control.window->widget();
        const QPointF p = middle(control.fullRect) + QPointF(0, target == widget() ? menuBar() : 0);
        Window::WindowMouseService::get()->lastPressPoint = -1;
        for (auto [type, buttons, button] : {std::tuple{QEvent::MouseMove, Qt::NoButton, Qt::NoButton},
                 std::tuple{QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton},
                 std::tuple{QEvent::MouseButtonRelease, Qt::NoButton, Qt::LeftButton}}) {
            QMouseEvent e(type, p, target->mapToGlobal(p), button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &e);
        }
        settle();
    }
    static int menuBar() { return Window::WindowService::get()->mainWindowHandle()->menuBarHeight(); }
    static void focusObject(const Edit::ObjectRef& object)
    {
        Edit::EditService::get()->setFocusObject(object);
        settle();
    }
    Document saved() { return TestSupport::savedProject(folder); }
    // Undo gives the file before back exactly, redo the step's file.
    void checkUndoRedo(const Document& before, const Document& after)
    {
        TestSupport::checkUndoRedo(folder, before, after, [] { settle(); });
    }
};

// Gives the settings window's slider amount back as it was when it goes: a test changes it
// for every slider of the program.
struct SliderAmountKept {
    Component::SettingComponent& pane;
    int32_t mode = pane.sliderMoveMode, ratio = pane.sliderMoveRatio;
    ~SliderAmountKept()
    {
        pane.sliderMoveMode = mode;
        pane.sliderMoveRatio = ratio;
    }
};

} // namespace SettingTest
