#include "platform/ui/Notification.h"

#include <QApplication>
#include <QSoundEffect>
#include <QSystemTrayIcon>
#include <QUrl>

#include "platform/ui/Application.h"

namespace Platform {
namespace {
QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
} // namespace

bool showNotification(const std::u16string& title, const std::u16string& text)
{
    if (!QApplication::instance() || Application::automationMode() || !QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    static QSystemTrayIcon* tray = nullptr;
    if (!tray) {
        tray = new QSystemTrayIcon(QApplication::windowIcon(), QApplication::instance());
        tray->show();
    }
    tray->showMessage(toQString(title), toQString(text), QSystemTrayIcon::Information, 5000);
    return true;
}

void playSoundFile(const std::u16string& path)
{
    if (!QApplication::instance() || path.empty())
        return;
    static QSoundEffect* effect = nullptr;
    if (!effect)
        effect = new QSoundEffect(QApplication::instance());
    effect->setSource(QUrl::fromLocalFile(toQString(path)));
    effect->play();
}

} // namespace Platform
