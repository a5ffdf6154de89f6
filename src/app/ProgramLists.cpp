/*
 * Publishes data of the services to static setters and hooks, so that effect items and text
 * drawing can use it without knowing its owner. Each bind function installs a list or a set of
 * callbacks and returns a Binding whose release puts an empty value back. Lists are copied out as
 * names when bound, while the callbacks keep references to their service or project and read it at
 * call time. Those objects must therefore outlive the Binding.
 */
#include "app/ProgramLists.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "edit/EditService.h"
#include "edit/Project.h"
#include "effect/ChoiceLists.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemYUV.h"
#include "effect/EffectService.h"
#include "effect/FileFilters.h"
#include "effect/PaletteManager.h"
#include "media/FontManager.h"
#include "media/TextDraw.h"
#include "media/YUVformat.h"
#include "plugin/InputService.h"
#include "resource/FigureList.h"
#include "resource/TransitionList.h"
#include "system/FileName.h"

namespace App {

Binding& Binding::operator=(Binding&& other) noexcept
{
    // Without this test a self-move would withdraw the binding and lose it.
    if (this != &other) {
        reset();
        release = std::move(other.release);
        // A moved-from std::function may still hold its target, so it is emptied here; otherwise
        // the same withdrawal could run twice.
        other.release = nullptr;
    }
    return *this;
}

Binding::~Binding()
{
    reset();
}

void Binding::reset()
{
    // Calling an empty std::function throws, and a default or moved-from Binding has one. Clearing
    // it afterwards makes a second reset harmless.
    if (release)
        release();
    release = nullptr;
}

Binding bindFontList(const Media::FontManager& fonts, const std::u16string& defaultFamily)
{
    std::vector<std::u16string> names;
    int32_t defaultPosition = 0;
    for (const Media::FontDefine* font : fonts.getFontListByName()) {
        // The position is read before the name is added, so it equals the index the name is about
        // to get. For the families A, B, B and default B the result is 2; with no match it stays
        // 0.
        if (font->familyName == defaultFamily)
            defaultPosition = static_cast<int32_t>(names.size());
        names.push_back(font->familyName);
    }
    Effect::EffectItemFontSelect::setFontList(Effect::EffectItemSelect::SharedList::fromNames(std::move(names)),
        defaultPosition);
    return Binding([] { Effect::EffectItemFontSelect::setFontList(nullptr, 0); });
}

Binding bindFigureList(const Resource::FigureList& figures)
{
    Effect::EffectItemFigureSelect::setFigureList(Effect::EffectItemSelect::SharedList::fromNames(figures.names()));
    return Binding([] { Effect::EffectItemFigureSelect::setFigureList(nullptr); });
}

Binding bindTransitionList(const Resource::TransitionList& transitions)
{
    Effect::ChoiceLists::setTransitions(Effect::EffectItemSelect::SharedList::fromNames(transitions.names()));
    return Binding([] { Effect::ChoiceLists::setTransitions(nullptr); });
}

Binding bindColorSpaceNames()
{
    std::vector<std::u16string> names;
    for (const auto& entry : Media::YUVformat::yuvToRgb().entries)
        names.push_back(entry.name);
    Effect::EffectItemYUV::setColorSpaceNames(std::move(names));
    return Binding([] { Effect::EffectItemYUV::setColorSpaceNames({}); });
}

Binding bindPresetColors(const Effect::PaletteManager& palettes)
{
    Media::TextDraw::setPresetColorLookup([&palettes](const std::u16string& name) -> std::optional<Platform::DrawColor> {
        // The first preset of that name wins, in the order of the palette list; an unknown name
        // gives no colour.
        for (const Effect::PresetColorDefine* preset : palettes.getPresetColorList())
            if (preset->getName() == name) {
                const auto& c = preset->getColour();
                return Platform::DrawColor{c[0], c[1], c[2], c[3]};
            }
        return std::nullopt;
    });
    return Binding([] { Media::TextDraw::setPresetColorLookup({}); });
}

Binding bindMediaReaders(Effect::EffectService& effects, Plugin::InputService& input)
{
    Effect::EffectService::MediaReaders readers;
    // Only the video and audio readers' extensions make a file an object file.
    readers.readsExtension = [&input](const std::u16string& extension) {
        return input.isVideoExtension(extension) || input.isAudioExtension(extension);
    };
    readers.probe = [&input](const std::u16string& path) {
        Effect::EffectService::MediaProbe probe;
        const auto file = input.openVideoOrAudioFile(path);
        // A file that no reader opens returns the probe with its defaults, so opened is set only
        // past this point.
        if (!file)
            return probe;
        const auto& info = file->getInfo();
        probe.opened = true;
        probe.video = (info.flags & Plugin::InputFile::kFlagVideo) != 0;
        probe.audio = (info.flags & Plugin::InputFile::kFlagAudio) != 0;
        probe.frameCount = info.frameCount;
        return probe;
    };
    effects.setMediaReaders(std::move(readers));
    // Run once now and again whenever the input service reports changed tables, so the file
    // dialog's filters follow the readers.
    auto publish = [&input] {
        Effect::FileFilters::setMediaFilters(input.getVideoFilter(), input.getAudioFilter(), input.getImageFilter());
    };
    publish();
    input.setTablesChanged(publish);
    return Binding([&effects, &input] {
        // The callback is detached first, so that no table change can publish filters again after
        // they have been emptied.
        input.setTablesChanged({});
        Effect::FileFilters::setMediaFilters({}, {}, {});
        effects.setMediaReaders({});
    });
}

Binding bindMediaProbe(Edit::EditService& edit, Plugin::InputService& input)
{
    edit.hooks.probeMedia = [&input](const std::u16string& path) -> std::optional<Edit::EditService::MediaInfo> {
        const auto file = input.openVideoOrAudioFile(path);
        // No value tells the caller that the file could not be opened, which differs from an
        // opened file with neither the video nor the audio flag.
        if (!file)
            return std::nullopt;
        const auto& info = file->getInfo();
        Edit::EditService::MediaInfo media;
        media.video = (info.flags & Plugin::InputFile::kFlagVideo) != 0;
        media.audio = (info.flags & Plugin::InputFile::kFlagAudio) != 0;
        media.width = info.width;
        media.height = info.height;
        media.rate = info.rate;
        media.scale = info.scale;
        media.audioRate = info.sampleRate;
        return media;
    };
    return Binding([&edit] { edit.hooks.probeMedia = nullptr; });
}

Binding bindSceneDirectory(const Edit::Project& project)
{
    Effect::EffectItemMaskSelect::SceneDirectory directory;
    // Looks the scene up on every call, so renamed, added or removed scenes are seen without
    // binding again.
    directory.nameOf = [&project](int32_t id) -> std::optional<std::u16string> {
        if (const auto scene = project.getScene(id))
            return scene->name;
        return std::nullopt;
    };
    directory.idOf = [&project](std::u16string_view name) -> std::optional<int32_t> {
        // The lowest id of that name, so the choice does not depend on the table's order.
        std::optional<int32_t> found;
        for (const auto& [id, scene] : project.scenes)
            if (scene->name == name && (!found || id < *found))
                found = id;
        return found;
    };
    directory.seconds = [&project](int32_t id) {
        const auto scene = project.getScene(id);
        // An unknown scene and a rate of zero or less both count as 0 seconds, which also keeps
        // the division below from a zero divisor.
        if (!scene || scene->frameRate() <= 0)
            return 0.0;
        // Frames count from 0, so the last one is included by adding 1: a last frame of 299 at 30
        // frames per second makes 10 seconds.
        return (scene->lastFrame + 1) / scene->frameRate();
    };
    Effect::EffectItemMaskSelect::setSceneDirectory(std::move(directory));
    return Binding([] { Effect::EffectItemMaskSelect::setSceneDirectory({}); });
}

} // namespace App
