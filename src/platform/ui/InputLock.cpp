/*
 * Notes which windows are visible at construction, then filters the whole application's events and
 * swallows input aimed at those windows or their child widgets. Three of the swallowed events also
 * queue a request, which a zero timer brings to the hook once control is back in the event loop.
 * The constructor installs the filter and the destructor takes it out, so the lock lasts as long
 * as the object. Without a QApplication nothing is locked and the hook is dropped.
 */
#include "platform/ui/InputLock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "platform/ui/Application.h"

namespace Platform {

class InputLockFilter : public QObject {
public:
    explicit InputLockFilter(std::function<void(InputLock::Request)> hook) : hook(std::move(hook))
    {
        // The windows present now are the program's; what opens later (the prompt) is not.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                locked.emplace_back(widget);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter also sees events sent to QWindow and other objects that are no widgets. They
        // pass here; the input is stopped when it reaches the widget.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !isLocked(widget->window()))
            return false;
        switch (event->type()) {
        case QEvent::Close:
            // Swallowing is not enough: a close event starts out accepted, and QWidget::close()
            // would take that as consent.
            event->ignore();
            if (widget->isWindow())
                request(InputLock::Request::Close);
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                request(InputLock::Request::Escape);
            return true;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
                request(InputLock::Request::ContextMenu);
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
        }
    }

private:
    bool isLocked(QWidget* window) const
    {
        // A window destroyed meanwhile has become null here and matches nothing.
        for (const auto& candidate : locked)
            if (candidate == window)
                return true;
        return false;
    }

    // After the event that asked: a prompt must not run inside the dispatch of its cause. The
    // user asked for it, so a failure of it is shown and the export goes on.
    void request(InputLock::Request what)
    {
        // With the filter as context, a request still queued when the lock ends is dropped.
        QTimer::singleShot(0, this, [this, what] { userActionCall([&] { hook(what); }); });
    }

    std::function<void(InputLock::Request)> hook;
    std::vector<QPointer<QWidget>> locked;
};

struct InputLock::Impl {
    std::unique_ptr<InputLockFilter> filter;
};

InputLock::InputLock(std::function<void(Request)> hook) : impl(std::make_unique<Impl>())
{
    if (!QApplication::instance())
        return;
    impl->filter = std::make_unique<InputLockFilter>(std::move(hook));
    QApplication::instance()->installEventFilter(impl->filter.get());
}

InputLock::~InputLock()
{
    // The application may have gone before the lock.
    if (impl->filter && QApplication::instance())
        QApplication::instance()->removeEventFilter(impl->filter.get());
}

} // namespace Platform
