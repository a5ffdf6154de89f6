#include "component/DroppedFiles.h"

#include <filesystem>

#include "edit/EditCommand.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "system/EventPost.h"
#include "system/FileName.h"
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

bool placeDroppedFiles(const std::vector<std::u16string>& files, int32_t layer, int32_t frame, bool separateAudio)
{
    auto* effects = Effect::EffectService::get();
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
