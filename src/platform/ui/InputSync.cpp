#include "platform/ui/InputSync.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <cstring>
#include <xcb/xcb.h>

#include "platform/os/LogHook.h"
#include "platform/ui/Application.h"

namespace Platform {
namespace {

constexpr char kAtomName[] = "_TARVOK2_INPUT_SYNC";
const QEvent::Type kSyncEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The answer goes through the posted events twice: the input events that came before the
// property change are delivered after the change itself was seen, and the repaints they
// ask for are posted behind the first hop.
class SyncEvent : public QEvent {
public:
    explicit SyncEvent(int hops) : QEvent(kSyncEvent), hops(hops) {}
    const int hops;
};

class SyncAnswer : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != kSyncEvent)
            return QObject::event(e);
        const int hops = static_cast<SyncEvent*>(e)->hops;
        if (hops > 1)
            QCoreApplication::postEvent(this, new SyncEvent(hops - 1), Qt::LowEventPriority);
        else
            log(2, "Platform::InputSync", "input sync.");
        return true;
    }
};

class SyncFilter : public QAbstractNativeEventFilter {
public:
    SyncFilter(xcb_atom_t atom, xcb_window_t root) : atom(atom), root(root) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->atom == atom && change->window == root)
            QCoreApplication::postEvent(&answer, new SyncEvent(2), Qt::LowEventPriority);
        return false;
    }

private:
    xcb_atom_t atom;
    xcb_window_t root;
    SyncAnswer answer;
};

} // namespace

void installInputSync()
{
    if (!Application::automationMode() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(kAtomName), kAtomName), nullptr);
    if (!reply)
        return;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    // Qt watches the root window's properties already (the work area); the mask is widened
    // here all the same, keeping what Qt chose, so the answer does not rest on that.
    const xcb_window_t root = screen->root;
    xcb_get_window_attributes_reply_t* attributes
        = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr);
    if (attributes) {
        const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        std::free(attributes);
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }
    // Lives as long as the process: the application keeps a pointer to it.
    QCoreApplication::instance()->installNativeEventFilter(new SyncFilter(atom, root));
}

} // namespace Platform
