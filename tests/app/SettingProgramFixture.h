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
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>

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

namespace SettingTest {

using Document = std::map<std::string, std::string>;

inline Document parseIni(const std::string& text)
{
    Document d;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            d[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
    }
    return d;
}

// The keys whose value differs, with their new values (removed keys map to "<gone>").
inline Document changes(const Document& before, const Document& after)
{
    Document out;
    for (const auto& [k, v] : after)
        if (auto it = before.find(k); it == before.end() || it->second != v)
            out[k] = v;
    for (const auto& [k, v] : before)
        if (!after.count(k))
            out[k] = "<gone>";
    return out;
}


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
    Document saved()
    {
        const auto path = folder / "saved.tvp2";
        EXPECT_TRUE(Edit::EditService::get()->saveProject(System::Utf8ToWide(path.string()), true));
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return parseIni(s.str());
    }
    // Undo gives the file before back exactly, redo the step's file.
    void checkUndoRedo(const Document& before, const Document& after)
    {
        auto* undo = Edit::EditService::get()->getUndoService();
        undo->undo();
        settle();
        EXPECT_EQ(changes(before, saved()), Document{});
        undo->redo();
        settle();
        EXPECT_EQ(changes(after, saved()), Document{});
    }
};

} // namespace SettingTest
