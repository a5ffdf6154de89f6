#include "platform/ui/PressCatch.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "platform/ui/Application.h"

namespace Platform {
namespace {

class PressCatchFilter : public QObject {
public:
    void set(std::function<void()> next)
    {
        handler = std::move(next);
        windows.clear();
        if (!handler)
            return;
        // The windows shown now are the ones the pick started over.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip)
                windows.emplace_back(window);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // A window's own surface reports its presses through the program's input stream.
        if (!widget || widget->isWindow() || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        if (type == QEvent::MouseButtonRelease) {
            const bool swallow = releasePending;
            releasePending = false;
            return swallow;
        }
        if (!handler || !isCaughtWindow(widget->window()))
            return false;
        std::function<void()> run = std::move(handler);
        set({});
        releasePending = true;
        // The click is the user's: what it sets off fails with the error box, as a click on
        // the program's own drawing would.
        userActionCall(run);
        return true;
    }

private:
    bool isCaughtWindow(const QWidget* window) const
    {
        for (const auto& candidate : windows)
            if (candidate == window)
                return true;
        return false;
    }

    std::function<void()> handler;
    std::vector<QPointer<QWidget>> windows;
    bool releasePending = false;
};

// Installed at the first catch and kept with the application: it is asked about mouse buttons
// only, and a release still owed to a caught press is swallowed after the catch has ended.
QPointer<PressCatchFilter> installed;

} // namespace

void catchWidgetPress(std::function<void()> handler)
{
    if (!installed) {
        if (!handler || !QApplication::instance())
            return;
        installed = new PressCatchFilter;
        installed->setParent(QApplication::instance());
        QApplication::instance()->installEventFilter(installed);
    }
    installed->set(std::move(handler));
}

void afterProgramDeactivation(std::function<void()> f)
{
    if (auto* app = QApplication::instance())
        QTimer::singleShot(0, app, [f = std::move(f)] {
            if (!QApplication::activeWindow())
                userActionCall(f);
        });
}

} // namespace Platform
