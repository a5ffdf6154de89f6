// Scenes made from and adapted to dropped media files.
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "system/EventPost.h"
#include "system/FileName.h"
#include "system/Log.h"

namespace Edit {

namespace {

// Readers can report zero for what a file's header leaves out. A scene keeps its own size,
// rate and audio rate then: a project holding a zero size or rate could not be read back.
void takeMedia(const EditService::MediaInfo& media, int32_t& width, int32_t& height, int32_t& rate,
    int32_t& scale, int32_t& audioRate)
{
    // Width and height are taken only together, so 1920x0 changes neither. The rate pair below is
    // judged separately from the size.
    if (media.video && media.width > 0 && media.height > 0) {
        width = media.width;
        height = media.height;
    }
    if (media.video && media.rate > 0 && media.scale > 0) {
        rate = media.rate;
        scale = media.scale;
    }
    if (media.audio && media.audioRate > 0)
        audioRate = media.audioRate;
}

} // namespace

// Finds the input effect for the file, creates a scene from the file's values, then adds an object
// with that effect and hands it the path. An unsupported file is reported before any scene is
// created; a failed createScene returns false without that report.
bool EditService::createSceneFromFile(const std::u16string& path)
{
    auto& access = Undo::effectAccess();
    const std::u16string input = access.getInputEffectName ? access.getInputEffectName(path) : std::u16string();
    auto unsupported = [&path] {
        Event::postUnsupportedFile(path);
        return false;
    };
    if (input.empty())
        return unsupported();
    // Defaults for what the probe leaves out: a sound-only file gives a 32x32 scene at rate 1/1
    // with the file's own audio rate.
    SceneValues values{{}, 32, 32, 1, 1, currentScene->audioRate};
    // An svg is never probed, so it also keeps the rate 1/1 and the current scene's audio rate.
    if (System::FileName::getExtension(path) == u"svg") {
        values.width = values.height = 256;
    } else {
        const auto media = hooks.probeMedia ? hooks.probeMedia(path) : std::nullopt;
        if (!media)
            return unsupported();
        takeMedia(*media, values.width, values.height, values.rate, values.scale, values.audioRate);
    }
    values.name = System::FileName::getBaseName(System::FileName::expand(path));
    if (!createScene(values))
        return false;
    // The callback captures its own copy, because it passes the string's address on to
    // sendRequest.
    const std::u16string file = path;
    EditCommand::createObject(input, 0, 0, [file](const ObjectRef& object, UpdateSection& section) {
        section.scene->rebuild();
        auto& a = Undo::effectAccess();
        if (!object->effects.empty() && a.type(*object->effects.front()) == Undo::kInput && a.sendRequest)
            a.sendRequest(*object->effects.front(), 2, object.get(), reinterpret_cast<intptr_t>(&file));
    });
    return true;
}

// Acts only on files that the movie input effect takes; other files, or a missing probe hook,
// return silently.
void EditService::updateSceneSetting(const std::u16string& path)
{
    auto& access = Undo::effectAccess();
    if (!access.getInputEffectName || access.getInputEffectName(path) != u"動画ファイル" || !hooks.probeMedia)
        return;
    // Probed before the transaction begins, so a file that no reader opens starts no edit at all.
    const auto media = hooks.probeMedia(path);
    if (!media)
        return;
    UpdateSection section;
    beginEdit(section);
    section.sceneChanged = true;
    section.sceneId = uint32_t(currentScene->id);
    auto& scene = *currentScene;
    takeMedia(*media, scene.width, scene.height, scene.videoRate, scene.videoScale, scene.audioRate);
    System::Log::info("Edit::EditService::updateSceneSetting", "update scnene setting");
}

} // namespace Edit
