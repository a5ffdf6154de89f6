#include "component/DroppedFiles.h"

#include <algorithm>
#include <filesystem>

#include "component/EditComponent.h"
#include "edit/EditService.h"

#include "edit/EditCommand.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "system/EventPost.h"
#include "system/FileName.h"
#include "system/Singleton.h"
#include "system/Text.h"

namespace Component {

bool isRegularFile(const std::u16string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(System::WideToUtf8(path), error);
}

bool isAliasFile(const std::u16string& path)
{
    // An effect alias dropped on free frames becomes an object of its effects, as from the menu.
    const std::u16string extension = System::FileName::getExtension(path);
    return extension == u"object" || extension == u"effect";
}

void adjustSceneToDroppedFiles(const std::vector<std::u16string>& files)
{
    auto* edit = Edit::EditService::get();
    // An alias is no media to adapt the scene to.
    if (!edit || !edit->adjustSceneByDropFile || files.size() != 1 || !isRegularFile(files.front())
        || isAliasFile(files.front()))
        return;
    const auto& layers = edit->getCurrentScene()->layers;
    if (std::all_of(layers.begin(), layers.end(), [](const auto& l) { return l->objects.empty(); }))
        edit->updateSceneSetting(files.front());
}

bool placeDroppedFiles(const std::vector<std::u16string>& files, int32_t layer, int32_t frame)
{
    auto* effects = Effect::EffectService::get();
    // The timeline's option as it is now: its menu switches it, and the settings file has the
    // new value only once the timeline is gone.
    const auto* timeline = System::Singleton<EditComponent>::get();
    const bool separateAudio = timeline && timeline->separateVideoAudio != 0;
    for (const std::u16string& file : files) {
        const bool regular = isRegularFile(file);
        if (regular && isAliasFile(file)) {
            // An alias is no media: it is never offered to the readers.
            Edit::EditCommand::loadObjectAlias(file, layer, frame);
        } else if (const char16_t* input = regular && effects ? effects->getInputEffectName(file) : nullptr) {
            Edit::EditCommand::createObject(input, layer, frame, [file](const Edit::ObjectRef& object, Edit::UpdateSection& section) {
                section.scene->rebuild();
                if (object->effects.empty())
                    return;
                Effect::EffectRequest request;
                request.code = Effect::EffectRequest::kSetFile;
                request.edit = &section;
                request.object = object.get();
                request.effect = object->effects.front();
                request.argument = reinterpret_cast<intptr_t>(&file);
                object->effects.front()->onRequest(request);
            });
            if (separateAudio && Edit::EditCommand::canSeparateAudioObject())
                Edit::EditCommand::separateAudioObject();
        } else {
            Event::postUnsupportedFile(file);
            return false;
        }
        ++layer;
    }
    return true;
}

} // namespace Component
