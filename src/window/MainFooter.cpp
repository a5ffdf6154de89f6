#include "window/MainFooter.h"

#include "platform/ui/MainWindow.h"
#include "system/SettingService.h"

namespace Window {

void MainFooter::setProgress(const std::u16string& t, const std::u16string& detail, float fraction)
{
    text = t;
    int height = 24;
    if (auto* settings = Setting::SettingService::get())
        height = settings->layout().findValue("FooterHeight").toInt(24);
    window.setFooter(text, detail, fraction, height);
}

} // namespace Window
