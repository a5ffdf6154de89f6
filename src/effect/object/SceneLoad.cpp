/*
 * Plays a scene of the project as video and audio, leaving the actual reading to InputMovieEffect.
 * The input and preload calls pass straight to its helpers, which work on the items handed over in
 * the constructor. The scene item ties the rest together: it supplies the display name and the
 * media information, and a change of it refits the object's length.
 */
#include "effect/object/SceneLoad.h"

#include "edit/EditService.h"
#include "edit/Scene.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "media/AudioBuffer.h"
#include "media/ResourceBuffer.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"シーン";

// Row numbers of itemTable(), used to look items up in the table, so the two must keep the same
// order.
enum Item : size_t { kPosition, kSpeed, kScene, kLoop };

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"再生位置", 0, 0, 100000, 0.001),
        Items::notifying(Items::number(u"再生速度", 100, -2000, 2000, 0.01)),
        Items::notifying(Items::scene(u"シーン")),
        Items::check(u"ループ再生", false),
    };
    return table;
}

// The id 0 means no scene and gives null, as does a missing edit service.
Edit::SceneRef findScene(int32_t id)
{
    auto* edit = Edit::EditService::get();
    return id != 0 && edit ? edit->getProject().getScene(id) : nullptr;
}

} // namespace

// BuiltinEffect is the first base, so the table is built before InputMovieEffect is handed the
// items in it.
SceneLoad::SceneLoad()
    : BuiltinEffect(kName, kInput, kVideoAudio, 3, u"", itemTable()),
      InputMovieEffect(table.number(kPosition), table.number(kSpeed), nullptr, &table.get<EffectItemScene>(kScene),
          &table.check(kLoop), kVideoMode)
{
}

void SceneLoad::inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section)
{
    readVideoFrame(out, section, Media::YUVformat::Choice{});
}

void SceneLoad::preInputVideo(Render::RenderSection& section) { preloadVideoFrame(section); }

void SceneLoad::inputAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section)
{
    readAudio(&out, section);
}

// Takes the same path as inputAudio, with null in place of the buffer.
void SceneLoad::preInputAudio(Render::RenderSection& section) { readAudio(nullptr, section); }

// Falls back to the effect's own name when the id is 0, the edit service is missing or the scene's
// name is empty.
std::u16string SceneLoad::getDisplayName() const
{
    auto* edit = Edit::EditService::get();
    if (sceneItem->value != 0 && edit) {
        std::u16string name = edit->getSceneName(sceneItem->value);
        if (!name.empty())
            return name;
    }
    return EffectBase::getDisplayName();
}

// The scene's sound can be split off into an audio object.
int32_t SceneLoad::getSeparateAudioInfo(int32_t which) const { return which == 0 ? 1 : 0; }

bool SceneLoad::onRequest(const EffectRequest& request)
{
    switch (request.code) {
    case EffectRequest::kItemChanged: {
        const auto* item = reinterpret_cast<const EffectItem*>(request.argument);
        if (item == static_cast<const EffectItem*>(speedItem))
            return onSpeedChanged(request);
        if (item != static_cast<const EffectItem*>(sceneItem))
            return false;
        // Cleared before the refresh, so that a failed refresh does not leave the previous scene's
        // information behind. The length is fitted only once the new information is in.
        clearMediaInfo();
        if (!refreshMediaInfo())
            return false;
        fitObjectLength(request, true);
        return true;
    }
    case EffectRequest::kMadeFromObject:
    case EffectRequest::kStartMoved:
    case EffectRequest::kEndMoved:
        return adjustRangeToObject(request);
    case EffectRequest::kMediaInformation:
        if (const auto scene = findScene(sceneItem->value)) {
            Edit::Scene::showInfo(*scene);
            return true;
        }
        return false;
    default:
        return false;
    }
}

const EffectKind SceneLoad::kind{7, kName, &registerBuiltin<SceneLoad>};

} // namespace Effect
