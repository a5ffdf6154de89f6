/*
 * Shows a short message by the first route that works and tells the caller which one it was. The
 * D-Bus service is tried first, then a tray icon, and the log is the last resort. Only the D-Bus
 * route gives an id, which the caller passes back to replace or close that message; the tray icon
 * is made once and shared by later calls.
 */
#include "platform/ui/DesktopNotification.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>

#include "platform/os/LogHook.h"

namespace Platform {
namespace {

QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";

// The application owns the icon as its parent; the pointer turns null when the icon is deleted
// with it.
QPointer<QSystemTrayIcon> trayIcon;

// Asks whether the service has an owner on the session bus now; a failed query yields false and so
// sends the message on to the tray.
bool busAvailable()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kService).value();
}

} // namespace

NotificationRoute showNotification(const std::u16string& title, const std::u16string& text, int32_t timeoutMs,
    uint32_t replaces, uint32_t& id)
{
    id = 0;
    if (busAvailable()) {
        QDBusInterface notifications(kService, kPath, kService, QDBusConnection::sessionBus());
        // Plain text: the body markup some servers read is not asked for.
        const QDBusReply<uint32_t> reply = notifications.call(QStringLiteral("Notify"), QStringLiteral("Tarvok Plenar2"),
            replaces, QString(), toQString(title), toQString(text).toHtmlEscaped(), QStringList(), QVariantMap(),
            timeoutMs);
        // An error reply does not end the attempt: control falls through to the tray.
        if (reply.isValid()) {
            id = reply.value();
            return NotificationRoute::Desktop;
        }
    }
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // Built on the first need, with the program's window icon or, when there is none, a plain
        // coloured square.
        if (!trayIcon) {
            QPixmap icon(16, 16);
            icon.fill(Qt::darkCyan);
            trayIcon = new QSystemTrayIcon(qApp->windowIcon().isNull() ? QIcon(icon) : qApp->windowIcon(), qApp);
        }
        trayIcon->show();
        trayIcon->showMessage(toQString(title), toQString(text), QSystemTrayIcon::Information, timeoutMs);
        return NotificationRoute::Tray;
    }
    std::u16string line = title + u": " + text;
    log(2, "Platform::showNotification", std::string(QString::fromStdU16String(line).toUtf8().constData()));
    return NotificationRoute::Log;
}

void closeNotification(uint32_t id)
{
    // An id of 0 came from a route without ids, so the service is not asked, but a tray icon is
    // still hidden below.
    if (id != 0 && busAvailable()) {
        QDBusInterface notifications(kService, kPath, kService, QDBusConnection::sessionBus());
        notifications.call(QStringLiteral("CloseNotification"), id);
    }
    if (trayIcon)
        trayIcon->hide();
}

} // namespace Platform
