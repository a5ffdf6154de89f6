#include "app/ProgramLists.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "edit/Project.h"
#include "effect/ChoiceLists.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemYUV.h"
#include "effect/EffectService.h"
#include "effect/PaletteManager.h"
#include "media/FontManager.h"
#include "media/ImageService.h"
#include "media/TextDraw.h"
#include "media/YUVformat.h"
#include "resource/FigureList.h"
#include "resource/TransitionList.h"
#include "system/FileName.h"

namespace App {

Binding& Binding::operator=(Binding&& other) noexcept
{
    if (this != &other) {
        reset();
        release = std::move(other.release);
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
    if (release)
        release();
    release = nullptr;
}

Binding bindFontList(const Media::FontManager& fonts, const std::u16string& defaultFamily)
{
    std::vector<std::u16string> names;
    int32_t defaultPosition = 0;
    for (const Media::FontDefine* font : fonts.getFontListByName()) {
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
        for (const Effect::PresetColorDefine* preset : palettes.getPresetColorList())
            if (preset->getName() == name) {
                const auto& c = preset->getColour();
                return Platform::DrawColor{c[0], c[1], c[2], c[3]};
            }
        return std::nullopt;
    });
    return Binding([] { Media::TextDraw::setPresetColorLookup({}); });
}

namespace {

// What the image reader takes (Qt's readers with the image-formats plugins).
constexpr const char16_t* kImageExtensions[] = {
    u"bmp", u"png", u"jpg", u"jpeg", u"gif", u"tga", u"tif", u"tiff", u"webp"};

bool isImageExtension(const std::u16string& extension)
{
    return std::find(std::begin(kImageExtensions), std::end(kImageExtensions), extension) != std::end(kImageExtensions);
}

} // namespace

Binding bindMediaReaders(Effect::EffectService& effects, const Media::ImageService& images)
{
    Effect::EffectService::MediaReaders readers;
    // Only the video and audio readers' extensions make a file an object file; there are
    // none before the input service, and images are not among them.
    readers.readsExtension = [](const std::u16string&) { return false; };
    readers.probe = [&images](const std::u16string& path) {
        Effect::EffectService::MediaProbe probe;
        if (!isImageExtension(System::FileName::getExtension(path)))
            return probe;
        Media::ImageService::ImageInfo info;
        try {
            probe.opened = images.canLoadFile(path, info);
        } catch (const std::exception&) {
            // The reader logged why; the file simply does not become an object.
            return probe;
        }
        probe.video = probe.opened;
        probe.frameCount = 1;
        return probe;
    };
    effects.setMediaReaders(std::move(readers));
    return Binding([&effects] { effects.setMediaReaders({}); });
}

Binding bindSceneDirectory(const Edit::Project& project)
{
    Effect::EffectItemMaskSelect::SceneDirectory directory;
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
        if (!scene || scene->frameRate() <= 0)
            return 0.0;
        return (scene->lastFrame + 1) / scene->frameRate();
    };
    Effect::EffectItemMaskSelect::setSceneDirectory(std::move(directory));
    return Binding([] { Effect::EffectItemMaskSelect::setSceneDirectory({}); });
}

} // namespace App
