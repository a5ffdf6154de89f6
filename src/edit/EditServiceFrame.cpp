// The current frame: moves by frame, by a typed step, and the frame-rate table.
#include <algorithm>
#include <cmath>
#include <regex>

#include "edit/EditService.h"
#include "system/NumberText.h"
#include "system/SettingService.h"
#include "system/Text.h"

namespace Edit {

// Stores the clamped frame and announces it before the focus may follow. Both ends are inclusive,
// so 0 and lastFrame are valid positions.
void EditService::setCurrentFrame(int32_t frame)
{
    auto& scene = *currentScene;
    scene.cursorFrame = std::clamp(frame, 0, scene.lastFrame);
    if (eventService)
        eventService->list<Event::kFrameChanged>().fire(scene.cursorFrame);
    auto focus = scene.focusObject;
    if (moveFrameFollowFocusObject && focus && (scene.cursorFrame < focus->start || scene.cursorFrame > focus->end)) {
        auto found = scene.getLayerEntry(focus->layer).findObjectAtFrame(scene.cursorFrame);
        // A gap in the layer finds nothing, and the old focus then stays.
        if (found && found != focus) {
            scene.focusObject = found;
            if (eventService)
                eventService->list<Event::kFocusObjectChanged>().fire(scene.focusObject);
        }
    }
}

void EditService::parseFrameText(const std::u16string& text, int32_t direction)
{
    // Digits with an optional fraction or a trailing f: 12, 1.5 and 5f pass, while -3, .5 and an
    // empty text do not. The sign of the move comes from direction.
    static const std::regex pattern("^([0-9]+)([.]?[0-9]+|f)?$");
    const std::string narrow = System::WideToUtf8(text);
    std::smatch match;
    if (!std::regex_match(narrow, match, pattern))
        return;
    int64_t step = 0;
    if (match[2].matched && match[2].str() == "f") {
        int32_t frames = 0;
        if (!System::NumberText::parseInt(match[1].str(), frames))
            return;
        step = frames;
    } else {
        double seconds = 0;
        if (!System::NumberText::parseDouble(narrow, seconds))
            return;
        // Seconds times frames per second: 1.5 at 30000/1001 gives 44.96, rounded to 45 frames.
        const double frames = std::round(double(currentScene->videoRate) * seconds / double(currentScene->videoScale));
        // Negated so that NaN is rejected too, which 0 seconds over a zero scale would give; the
        // cast below needs a finite value in range.
        if (!(std::fabs(frames) < 2147483647.0))
            return;
        step = int64_t(frames);
    }
    // Added in 64 bits, since cursor plus step can leave the int32 range. From frame 100, 5f with
    // direction -1 gives 95.
    const int64_t target = int64_t(currentScene->cursorFrame) + direction * step;
    setCurrentFrame(int32_t(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)));
}

// --- frame rates ---

namespace {
// "30000/1001" -> numerator and denominator (1 when absent).
bool parseRational(const std::string& text, int32_t& numerator, int32_t& denominator)
{
    const auto slash = text.find('/');
    if (!System::NumberText::parseInt(text.substr(0, slash), numerator))
        return false;
    denominator = 1;
    if (slash != std::string::npos && !System::NumberText::parseInt(text.substr(slash + 1), denominator))
        return false;
    return true;
}

// Visits the table until visit returns true, skipping entries that do not parse. Without a
// settings service or section nothing is visited, and callers use their computed fallback.
template <class F>
void forEachFrameRate(F&& visit)
{
    auto* settings = Setting::SettingService::get();
    if (!settings)
        return;
    const auto section = settings->frameRate();
    if (!section.exists())
        return;
    for (const auto& [key, value] : section.keyMap()) {
        double shown = 0;
        int32_t numerator = 0, denominator = 1;
        if (!System::NumberText::parseDouble(key, shown) || !parseRational(value.text, numerator, denominator))
            continue;
        if (visit(shown, numerator, denominator))
            return;
    }
}
} // namespace

// Both numbers must match an entry exactly: 60000/2002 misses one for 30000/1001 and gets the
// plain quotient.
double EditService::getFrameRateValue(int32_t rate, int32_t scale)
{
    double result = scale ? double(rate) / double(scale) : 0.0;
    forEachFrameRate([&](double shown, int32_t numerator, int32_t denominator) {
        if (numerator == rate && denominator == scale) {
            result = shown;
            return true;
        }
        return false;
    });
    return result;
}

// The table comes first, as 29.97 alone cannot tell 30000/1001 from 2997/100. Without an entry
// equal to value, the fraction is built from six decimals.
std::pair<int32_t, int32_t> EditService::getFrameRateRational(double value)
{
    std::pair<int32_t, int32_t> result{0, 0};
    bool found = false;
    forEachFrameRate([&](double shown, int32_t numerator, int32_t denominator) {
        if (shown == value) {
            result = {numerator, denominator};
            found = true;
        }
        return found;
    });
    if (found)
        return result;
    int64_t rate = std::llround(value * 1000000.0);
    int64_t scale = 1000000;
    // Only shared tens are cancelled: 29970000/1000000 becomes 2997/100, but 12.5 ends as 125/10,
    // not 25/2.
    while (scale > 1 && rate % 10 == 0) {
        rate /= 10;
        scale /= 10;
    }
    return {int32_t(std::clamp<int64_t>(rate, INT32_MIN, INT32_MAX)), int32_t(scale)};
}

} // namespace Edit
