/*
 * Keeps a table of texts about the project and the current scene and fills the two footer
 * templates from it. A scene change refreshes the whole table, the footer and the title; a frame
 * or object change goes through onTimeChange, which drops it unless the frame or the scene's end
 * differs from what was shown last. Values have to be refreshed before updateFooter, as that reads
 * the table and not the scene.
 */
#include "component/StatusComponent.h"

#include <cstdio>
#include <string_view>

#include "edit/EditService.h"
#include "edit/Project.h"
#include "edit/Scene.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/SettingService.h"
#include "system/Text.h"
#include "window/MainFooter.h"
#include "window/WindowService.h"

namespace Component {

namespace {

// The names the templates may use, in the order they are looked up.
constexpr std::u16string_view kNames[] = {u"ProjectName", u"SceneName", u"Resolution", u"FrameRate",
    u"SamplingRate", u"CurrentTime", u"TotalTime", u"CurrentFrame", u"TotalFrame"};

// Short values keep at most this many characters.
constexpr size_t kShortLimit = 15;

std::u16string ascii(const char* text) { return System::Utf8ToWide(text); }

// The project file's name after its leading variable is expanded, from the last separator
// on ("\" in an older stored path counts as one).
std::u16string fileNameOf(const std::u16string& path)
{
    const std::u16string expanded = System::FileName::expand(path);
    const size_t slash = expanded.find_last_of(u"/\\");
    return slash == std::u16string::npos ? expanded : expanded.substr(slash + 1);
}

} // namespace

StatusComponent::StatusComponent()
    : edit(Edit::EditService::get()), window(Window::WindowService::get())
{
    // The templates are read once and nothing is expanded yet; values and texts stay empty until
    // an event or a direct call to the update methods.
    auto format = Setting::SettingService::get()->format();
    leftTemplate = format.findValue("FooterLeft").toString(u"");
    rightTemplate = format.findValue("FooterRight").toString(u"");
    auto* eventService = Event::EventService::get();
    eventService->addListener<Event::kSceneChanged>(&events, [this](int) {
        updateSceneValues();
        updateTimeValues();
        updateFooter();
        updateTitle();
    });
    eventService->addListener<Event::kFrameChanged>(&events, [this](int frame) { onTimeChange(frame); });
    eventService->addListener<Event::kObjectsChanged>(&events,
        [this](const Event::ObjectRef&) { onTimeChange(edit->getCurrentScene()->cursorFrame); });
}

// The listeners capture this, so they must be gone before the object is.
StatusComponent::~StatusComponent() { Event::EventService::get()->removeListeners(&events); }

// Cuts to 15 UTF-16 units. The project and scene names are stored without it and keep their full
// length.
void StatusComponent::setShort(Value index, std::u16string text)
{
    if (text.size() > kShortLimit)
        text.resize(kShortLimit);
    values[index] = std::move(text);
}

void StatusComponent::onTimeChange(int32_t frame)
{
    const int32_t end = edit->getCurrentScene()->lastFrame;
    if (frame == shownFrame && end == shownEnd)
        return;
    updateTimeValues();
    updateFooter();
}

// The footer's short texts use the program's own number and time forms.
std::u16string StatusComponent::numberText(double value) { return System::formatNumber(value); }

void StatusComponent::updateSceneValues()
{
    const Edit::Scene& scene = *edit->getCurrentScene();
    const std::u16string& path = edit->getProject().path;
    std::u16string name = path.empty() ? std::u16string() : fileNameOf(path);
    // Cuts at the last dot, so "a.b.ext" becomes "a.b"; updateTitle keeps the extension.
    if (const size_t dot = name.rfind(u'.'); dot != std::u16string::npos)
        name.resize(dot);
    values[kProjectName] = name;
    values[kSceneName] = scene.name;
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", scene.width, scene.height);
    setShort(kResolution, ascii(size));
    setShort(kFrameRate,
        numberText(Edit::EditService::getFrameRateValue(scene.videoRate, scene.videoScale)) + u"fps");
    // Dividing by a double keeps the fraction: 44100 gives 44.1, not 44.
    setShort(kSamplingRate, numberText(scene.audioRate / 1000.0) + u"khz");
}

void StatusComponent::updateTimeValues()
{
    const Edit::Scene& scene = *edit->getCurrentScene();
    shownFrame = scene.cursorFrame;
    shownEnd = scene.lastFrame;
    setShort(kCurrentTime, System::formatFrameTimeCode(scene.cursorFrame, scene.videoScale, scene.videoRate));
    // Frames count from 0. With the cursor at 0 and the last frame 99, the frame values read 1 and
    // 100, and the total time is taken at frame 100, the full length; the current time uses the
    // cursor as it is.
    setShort(kTotalTime, System::formatFrameTimeCode(int64_t(scene.lastFrame) + 1, scene.videoScale, scene.videoRate));
    setShort(kCurrentFrame, ascii(std::to_string(scene.cursorFrame + 1).c_str()));
    setShort(kTotalFrame, ascii(std::to_string(scene.lastFrame + 1).c_str()));
}

std::u16string StatusComponent::expandStatusVariable(const std::u16string& name) const
{
    // kNames and Value have to keep the same order, since an index found in one is used for the
    // other. An unknown name is logged and gives an empty text.
    for (size_t i = 0; i < kValueCount; ++i)
        if (name == kNames[i])
            return values[i];
    System::Log::warn("Component::StatusComponent::expandStatusVariable", "invalid footer text variable. {%s}",
        System::WideToUtf8(name).c_str());
    return {};
}

void StatusComponent::updateFooter()
{
    auto lookup = [this](const std::u16string& name) { return expandStatusVariable(name); };
    left = System::expandBracePlaceholders(leftTemplate, lookup);
    right = System::expandBracePlaceholders(rightTemplate, lookup);
    window->footer().setText(&left, &right);
}

void StatusComponent::updateTitle()
{
    const std::u16string& path = edit->getProject().path;
    std::u16string title = path.empty() ? std::u16string() : fileNameOf(path);
    // An empty path, or one that ends in a separator, gives no name and gets the default title.
    if (title.empty())
        title = u"Tarvok Plenar2";
    window->setTitle(title);
}

} // namespace Component
