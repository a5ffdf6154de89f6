/*
 * Shows one desktop notification at a time and takes it down after kShownTime milliseconds, when
 * the next message comes or when the application quits. showOutputFinished and remove share shown
 * and shownId, and the timer and the quit signal both end in remove.
 */
#include "window/NotifyBalloon.h"

#include <QCoreApplication>

#include "system/Timer.h"
#include "system/TranslateService.h"

namespace Window::NotifyBalloon {
namespace {

constexpr int32_t kShownTime = 5000;

bool shown = false;
uint32_t shownId = 0;

System::Timer& timer()
{
    static System::Timer t;
    return t;
}

} // namespace

Platform::NotificationRoute showOutputFinished()
{
    static const bool listening = [] {
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { remove(); });
        return true;
    }();
    (void)listening;
    std::u16string text = u"ファイル出力が完了しました";
    if (Translate::TranslateService::isActive())
        if (auto* translate = Translate::TranslateService::get())
            if (const char16_t* t = translate->translate(Translate::TranslateService::Message, text.c_str()))
                text = t;
    // Read before remove(), which sets shownId to 0; otherwise the platform call would get 0
    // instead of the earlier id.
    const uint32_t previous = shownId;
    remove();
    uint32_t id = 0;
    const Platform::NotificationRoute route = Platform::showNotification(u"Tarvok Plenar2", text, kShownTime, previous, id);
    if (route != Platform::NotificationRoute::Log) {
        shown = true;
        shownId = id;
        timer().set(kShownTime, [] { remove(); });
    }
    return route;
}

void remove()
{
    if (!shown)
        return;
    shown = false;
    timer().clear();
    Platform::closeNotification(shownId);
    shownId = 0;
}

bool isShown() { return shown; }

} // namespace Window::NotifyBalloon
