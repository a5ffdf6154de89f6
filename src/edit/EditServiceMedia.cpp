// Scenes made from and adapted to dropped media files.
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "system/EventPost.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/TranslateService.h"

namespace Edit {

bool EditService::createSceneFromFile(const std::u16string& path)
{
    auto& access = Undo::effectAccess();
    const std::u16string input = access.getInputEffectName ? access.getInputEffectName(path) : std::u16string();
    auto unsupported = [] {
        const char16_t* text = u"このファイルには対応していません";
        if (auto* translate = Translate::TranslateService::get())
            text = translate->translate(Translate::TranslateService::Message, text);
        Event::postError(text);
        return false;
    };
    if (input.empty())
        return unsupported();
    SceneValues values{{}, 32, 32, 1, 1, currentScene->audioRate};
    if (System::FileName::getExtension(path) == u"svg") {
        values.width = values.height = 256;
    } else {
        const auto media = hooks.probeMedia ? hooks.probeMedia(path) : std::nullopt;
        if (!media)
            return unsupported();
        if (media->video) {
            values.width = media->width;
            values.height = media->height;
            values.rate = media->rate;
            values.scale = media->scale;
        }
        if (media->audio)
            values.audioRate = media->audioRate;
    }
    values.name = System::FileName::getBaseName(System::FileName::expand(path));
    if (!createScene(values))
        return false;
    const std::u16string file = path;
    EditCommand::createObject(input, 0, 0, [file](const ObjectRef& object, UpdateSection& section) {
        section.scene->rebuild();
        auto& a = Undo::effectAccess();
        if (!object->effects.empty() && a.type(*object->effects.front()) == Undo::kInput && a.sendRequest)
            a.sendRequest(*object->effects.front(), 2, object.get(), reinterpret_cast<intptr_t>(&file));
    });
    return true;
}

void EditService::updateSceneSetting(const std::u16string& path)
{
    auto& access = Undo::effectAccess();
    if (!access.getInputEffectName || access.getInputEffectName(path) != u"動画ファイル" || !hooks.probeMedia)
        return;
    const auto media = hooks.probeMedia(path);
    if (!media)
        return;
    UpdateSection section;
    beginEdit(section);
    section.sceneChanged = true;
    section.sceneId = uint32_t(currentScene->id);
    auto& scene = *currentScene;
    if (media->video) {
        scene.width = media->width;
        scene.height = media->height;
        scene.videoRate = media->rate;
        scene.videoScale = media->scale;
    }
    if (media->audio)
        scene.audioRate = media->audioRate;
    System::Log::info("Edit::EditService::updateSceneSetting", "update scnene setting");
}

} // namespace Edit
