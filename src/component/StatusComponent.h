#pragma once
// The footer's two texts and the main window's title. The footer texts are templates of the
// style file with {names} that stand for values of the project and the current scene; the
// values are refreshed only when the scene, the frame or the scene's end changed, so
// scrubbing costs four short numbers and two expansions.
#include <array>
#include <cstdint>
#include <string>

#include "system/EventService.h"

namespace Edit {
class EditService;
class Scene;
} // namespace Edit
namespace Window {
class WindowService;
}

namespace Component {

class StatusComponent {
public:
    StatusComponent();
    ~StatusComponent();
    StatusComponent(const StatusComponent&) = delete;
    StatusComponent& operator=(const StatusComponent&) = delete;

    void updateSceneValues();
    void updateTimeValues();
    std::u16string expandStatusVariable(const std::u16string& name) const;
    void updateFooter();
    void updateTitle();

    // A number with six decimals, then without trailing zeros and a trailing point.
    static std::u16string numberText(double value);

    const std::u16string& leftText() const { return left; }
    const std::u16string& rightText() const { return right; }

private:
    enum Value { kProjectName, kSceneName, kResolution, kFrameRate, kSamplingRate, kCurrentTime, kTotalTime,
        kCurrentFrame, kTotalFrame, kValueCount };
    // Frame or object changes: only a new frame or a new scene end refreshes the times.
    void onTimeChange(int32_t frame);
    void setShort(Value index, std::u16string text);

    Edit::EditService* edit;
    Window::WindowService* window;
    Event::EventInstance events;
    std::u16string leftTemplate, rightTemplate;
    std::u16string left, right;
    std::array<std::u16string, kValueCount> values;
    int32_t shownFrame = -1, shownEnd = -1;
};

} // namespace Component
