// The scene information text: name, total time, video and audio settings.
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "system/Text.h"

namespace Edit {

std::u16string Scene::infoText() const
{
    // lastFrame counts from zero, so the total is one frame more: lastFrame 299 at 30/1 gives 300
    // / 30 = 10 seconds. The conversion to double comes first, so the product cannot overflow.
    const double seconds = videoRate > 0 ? (double(lastFrame) + 1) * videoScale / videoRate : 0.0;
    std::u16string text = name;
    text += u"\nTotalTime: " + System::formatTime(seconds) + u"\n";
    text += System::formatText("Video: %d x %d / ", width, height)
        + System::formatNumber(EditService::getFrameRateValue(videoRate, videoScale)) + u"fps\n";
    text += u"Audio: " + System::formatNumber(audioRate / 1000.0) + u"khz\n";
    return text;
}

void Scene::showInfo(const Scene& scene)
{
    // Without a service or a tooltip hook, nothing is shown.
    auto* service = EditService::get();
    if (service && service->hooks.showToolTip)
        service->hooks.showToolTip(scene.infoText());
}

} // namespace Edit
