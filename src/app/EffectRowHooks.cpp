/*
 * Attaches behaviour to an effect's setting rows by testing the effect's class, through one hook
 * that the settings pane calls with a block and its effect. The hook first gives the information
 * row its hover, then lets a movie input convert its position row and add a menu button to its
 * file row. Callbacks stored in rows and menus hold the effect weakly, so they fall back to doing
 * nothing, or to plain seconds, once it is gone.
 */
#include "app/EffectRowHooks.h"

#include <cmath>

#include "component/EffectItemFileControl.h"
#include "component/EffectItemNumberControl.h"
#include "component/EffectSetting.h"
#include "component/PopupEntries.h"
#include "component/SettingComponent.h"
#include "control/IconShapes.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/InfoToolTip.h"
#include "effect/ScriptEffect.h"
#include "effect/object/ImageLoad.h"
#include "effect/object/InputMovieEffect.h"
#include "effect/object/ModelLoad.h"
#include "effect/object/MovieLoad.h"
#include "plugin/FilterPluginEffect.h"
#include "window/ToolTips.h"

namespace App {

namespace {

// The movie while its effect lives; rows and menus keep only a weak reference.
Effect::MovieLoad* movieOf(const std::shared_ptr<Effect::EffectBase>& effect)
{
    // Gives null for an effect of another class and also for an empty pointer, so the result of an
    // expired weak reference can be passed straight in.
    return dynamic_cast<Effect::MovieLoad*>(effect.get());
}

// Frames at the file's rate; the first frame shows as 1, the end of a range as its frame.
void showPositionInFrames(Component::EffectItemNumberControl& row, const std::weak_ptr<Effect::EffectBase>& weak)
{
    // Asked anew on each conversion, so a changed file brings its own rate. A rate of 0 stands for
    // a missing effect or unreadable media information and makes both conversions pass the value
    // through unchanged.
    auto rate = [weak] {
        const auto effect = weak.lock();
        auto* movie = movieOf(effect);
        return movie && movie->refreshMediaInfo() ? movie->frameRate.load() : 0.0;
    };
    // The two functions must stay inverse to each other. At 30 frames per second, 2.0 seconds
    // shows as 61, or as 60 when it is the end of a range; back again, (61 - 1) / 30 and 60 / 30
    // both give 2.0.
    row.setValueConversion(
        [rate](double seconds, bool last) {
            const double r = rate();
            return r > 0 ? std::round(r * seconds) + (last ? 0 : 1) : seconds;
        },
        [rate](double frames, bool last) {
            const double r = rate();
            return r > 0 ? (last ? frames : frames - 1) / r : frames;
        },
        1);
}

std::vector<Window::MenuEntry> yuvMenu(const std::weak_ptr<Effect::EffectBase>& weak)
{
    std::vector<Window::MenuEntry> entries;
    const auto effect = weak.lock();
    auto* movie = movieOf(effect);
    if (!movie)
        return entries;
    const auto menu = movie->getYuvMenu();
    Window::MenuEntry spaces;
    spaces.text = menu.colorSpaceTitle;
    // The entry's place in the menu is the number handed to the movie when it is chosen, so
    // entries must not be skipped or reordered here.
    for (size_t i = 0; i < menu.colorSpaces.size(); ++i)
        spaces.submenu.push_back(Component::checkItem(menu.colorSpaces[i].text, menu.colorSpaces[i].checked,
            [weak, i] {
                if (auto* m = movieOf(weak.lock()))
                    m->chooseYuvColorSpace(int32_t(i));
            }));
    Window::MenuEntry ranges;
    ranges.text = menu.rangeTitle;
    ranges.enabled = menu.rangeEnabled;
    for (size_t i = 0; i < menu.ranges.size(); ++i)
        ranges.submenu.push_back(Component::checkItem(menu.ranges[i].text, menu.ranges[i].checked, [weak, i] {
            if (auto* m = movieOf(weak.lock()))
                m->chooseYuvRange(int32_t(i));
        }));
    entries.push_back(std::move(spaces));
    entries.push_back(std::move(ranges));
    return entries;
}

// The row whose hover asks the effect for its media information: the file row of the inputs
// that read files (the scene row of the scene input), of the script-file kinds and of filter
// plugins. Other effects' file rows have nothing to tell.
const Effect::EffectItem* informationItem(const Effect::EffectBase& effect)
{
    // The scene row is taken only when the input has no file row.
    if (const auto* input = dynamic_cast<const Effect::InputMovieEffect*>(&effect)) {
        if (input->fileItem)
            return input->fileItem;
        return input->sceneItem;
    }
    if (dynamic_cast<const Effect::ImageLoad*>(&effect) || dynamic_cast<const Effect::ModelLoad*>(&effect)
        || dynamic_cast<const Effect::ScriptEffect*>(&effect)
        || dynamic_cast<const Plugin::FilterPluginEffect*>(&effect))
        return Effect::firstFileItem(effect);
    return nullptr;
}

void setupMovieRows(Component::EffectSetting& block, const std::shared_ptr<Effect::EffectBase>& effect)
{
    auto* movie = movieOf(effect);
    if (!movie)
        return;
    const std::weak_ptr<Effect::EffectBase> weak = effect;
    // Handled before the file row, because the early return below must not cost a movie its frame
    // display.
    if (block.settings.displayPositionByFrame != 0)
        if (auto* row = dynamic_cast<Component::EffectItemNumberControl*>(block.findItemControl(movie->positionItem)))
            showPositionInFrames(*row, weak);
    auto* file = dynamic_cast<Component::EffectItemFileControl*>(block.findItemControl(movie->fileItem));
    if (!file || !movie->offersYuvSetting())
        return;
    auto& header = file->headerButton();
    header.glyph = &Control::IconShapes::kDownArrow;
    header.glyphToolTip = u"YUVの設定";
    // The menu is built at each press, so its check marks and the enabled state of the ranges are
    // those of that moment.
    header.glyphAction = [weak](Control::ButtonControl&) { Component::showPopup(yuvMenu(weak)); };
    header.resize();
}

void setupRows(Component::EffectSetting& block, const std::shared_ptr<Effect::EffectBase>& effect)
{
    // The effect is dereferenced here, so the hook has to be called with a non-null one.
    if (const Effect::EffectItem* item = informationItem(*effect))
        if (auto* row = block.findItemControl(item))
            row->attachMediaInfoHover();
    setupMovieRows(block, effect);
}

} // namespace

// Both the sink and the hook are single global slots: binding overwrites what was there, and the
// release empties them, hook first, and does not restore an earlier value.
Binding bindEffectRowHooks()
{
    Effect::InfoToolTip::setSink([](const std::u16string& text) { Window::ToolTips::showAtCursor(text, -1); });
    Component::EffectSetting::setupHook = &setupRows;
    return Binding([] {
        Component::EffectSetting::setupHook = nullptr;
        Effect::InfoToolTip::setSink({});
    });
}

} // namespace App
