#include "platform/ui/SystemMetrics.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <unistd.h>

namespace Platform {

SystemMetrics querySystemMetrics()
{
    SystemMetrics metrics;
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return metrics;

    if (const QStyleHints* hints = QGuiApplication::styleHints()) {
        // Qt's flash time is a whole shown-and-hidden cycle; ours is one half of it.
        // A desktop that turned blinking off reports 0, which stays 0.
        metrics.caretBlinkTime = std::max(0, hints->cursorFlashTime() / 2);
        if (hints->mouseDoubleClickInterval() > 0)
            metrics.doubleClickTime = hints->mouseDoubleClickInterval();
        const int drag = std::max(1, hints->startDragDistance());
        metrics.dragWidth = drag;
        metrics.dragHeight = drag;
        // Qt knows the repeat rate (repeats per second) but not the delay before it.
        const int rate = hints->keyboardAutoRepeatRate();
        if (rate > 0)
            metrics.keyRepeatInterval = std::max(1, 1000 / rate);
    }

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Qt's own scaling is off, so these are device pixels and the device's density.
        const QSize size = screen->size();
        metrics.screenWidth = std::max(1, size.width());
        metrics.screenHeight = std::max(1, size.height());
        const qreal dpi = screen->logicalDotsPerInch();
        if (dpi > 0)
            metrics.systemDpi = static_cast<int32_t>(std::lround(dpi));
    }
    return metrics;
}

bool queryPhysicalMemory(int32_t& megabytes)
{
    errno = 0;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        if (errno == 0)
            errno = ENOSYS;
        return false;
    }
    const long double total = static_cast<long double>(pages) * pageSize / (1024.0L * 1024.0L);
    megabytes = static_cast<int32_t>(std::min<long double>(total, std::numeric_limits<int32_t>::max()));
    return true;
}

} // namespace Platform
