/*
 * Starts a local sound file playing and returns at once; without a QApplication or a path nothing
 * happens.
 */
#include "platform/ui/Notification.h"

#include <QApplication>
#include <QSoundEffect>
#include <QUrl>

namespace Platform {
namespace {
QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
} // namespace

void playSoundFile(const std::u16string& path)
{
    if (!QApplication::instance() || path.empty())
        return;
    // The effect must outlive this call, as playback goes on after it returns.
    static QSoundEffect* effect = nullptr;
    if (!effect)
        effect = new QSoundEffect(QApplication::instance());
    effect->setSource(QUrl::fromLocalFile(toQString(path)));
    effect->play();
}

} // namespace Platform
