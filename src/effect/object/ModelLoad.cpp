#include "effect/object/ModelLoad.h"

#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "effect/FileFilters.h"
#include "effect/InfoToolTip.h"
#include "media/ModelBuffer.h"
#include "media/ModelLoaderObj.h"
#include "media/ResourceBuffer.h"
#include "render/RenderSection.h"
#include "system/FileName.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"モデルファイル";

enum Item : size_t { kFile, kAdjust };

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::file(u"ファイル", &FileFilters::model()),
        Items::check(u"座標系を調整", false),
    };
    return table;
}

// Whether any object of the section's list has a filter that is switched on.
bool hasEnabledFilter(const Render::RenderSection& section)
{
    if (!section.sectionList)
        return false;
    for (const Edit::ObjectRef& object : *section.sectionList)
        for (const auto& effect : object->effects)
            if (effect->type == EffectBase::kFilter && !effect->disabled)
                return true;
    return false;
}

} // namespace

ModelLoad::ModelLoad()
    : BuiltinEffect(kName, kInput, kVideo, 1, u"", itemTable())
{
}

std::u16string ModelLoad::getPath() const
{
    std::u16string path = table.file(kFile).path;
    System::FileName::expandVariable(path);
    return path;
}

Cache::ModelCacheKey ModelLoad::getCacheKey() const
{
    const std::u16string path = getPath();
    return {table.check(kAdjust).value ? u"*" + path : path, 0};
}

void ModelLoad::inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section)
{
    out.reset();
    Cache::CacheService* caches = cacheService ? cacheService : Cache::CacheService::get();
    if (getPath().empty() || !caches)
        return;
    const auto model = caches->getModelCache().getModel(getCacheKey());
    if (!model)
        return;
    // There is no picture for the filters to work on, but those that move, turn, scale or
    // fade the object must still place the model: they run once on a stand-in pixel.
    if (hasEnabledFilter(section))
        section.applyFilters(std::make_unique<Media::ResourceBuffer>(1, 1), nullptr, nullptr);
    Render::RenderSection copy = section;
    model->draw(copy);
    section.drawn = true;
    section.anchorDraw(0, 0);
}

void ModelLoad::preInputVideo(Render::RenderSection&)
{
    Cache::CacheService* caches = cacheService ? cacheService : Cache::CacheService::get();
    if (!getPath().empty() && caches)
        caches->getModelCache().preloadModel(getCacheKey());
}

std::u16string ModelLoad::getDisplayName() const
{
    const std::u16string path = getPath();
    return path.empty() ? EffectBase::getDisplayName() : System::FileName::getFileName(path);
}

bool ModelLoad::onRequest(const EffectRequest& request)
{
    switch (request.code) {
    case EffectRequest::kSetFile: {
        const auto* path = reinterpret_cast<const std::u16string*>(request.argument);
        if (!path)
            return false;
        std::u16string expanded = *path;
        System::FileName::expandVariable(expanded);
        table.file(kFile).setFilePath(expanded);
        return true;
    }
    case EffectRequest::kMediaInformation:
        // The path alone: a model has no media information to show.
        InfoToolTip::show(getPath());
        return true;
    default:
        return false;
    }
}

bool ModelLoad::acceptsFile(const std::u16string& path) const { return Media::ModelLoaderObj::isObjFile(path); }

const EffectKind ModelLoad::kind{4, kName, &registerBuiltin<ModelLoad>};

} // namespace Effect
