/*
 * Turns the region parameters into a mask image and the constants that place it on a picture. read
 * takes the values at the section's frame, make selects, blurs and measures the image, and place
 * converts position and size for the shader. prepare has to run before make for a scene mask, and
 * both derive the scene time the same way so that they ask for the same frame. Figure masks can go
 * through a FigureCache, whose own lock guards its entries.
 */
#include "effect/filter/MaskRegion.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "cache/CacheKey.h"
#include "cache/CacheService.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectItemNumber.h"
#include "effect/filter/BokashiFilter.h"
#include "effect/filter/FilterPass.h"
#include "render/RenderSection.h"
#include "render/ResourceCache.h"
#include "resource/ResourceService.h"
#include "system/Text.h"

namespace Effect::MaskRegion {

// The rows are read by position through enum Item, so both must keep the same order.
std::vector<ItemDecl> itemRows(double positionStep)
{
    return {
        Items::number(u"X", 0, -5000, 5000, positionStep),
        Items::number(u"Y", 0, -5000, 5000, positionStep),
        Items::group(0, 2),
        Items::number(u"回転", 0, -3600, 3600, 0.01),
        Items::number(u"サイズ", 100, 0, 4000, 1),
        Items::number(u"縦横比", 0, -100, 100, 0.01),
        Items::number(u"ぼかし", 0, 0, 1000, 1),
        Items::mask(u"マスクの種類", 8),
        Items::check(u"シーンの長さを合わせる", false),
        Items::check(u"マスクの反転", false),
    };
}

Values readPlacement(const ItemTable& table, const Render::RenderSection& section)
{
    auto value = [&](size_t i) { return table.number(i).getCurrentValue(section); };
    Values v;
    v.x = float(value(kX));
    v.y = float(value(kY));
    const double angle = value(kAngle) * (M_PI / 180.0);
    v.angleS = float(std::sin(angle));
    v.angleC = float(std::cos(angle));
    v.size = FilterPass::rounded(value(kSize));
    v.aspect = value(kAspect) * 0.01;
    v.blur = FilterPass::rounded(value(kBlur));
    return v;
}

Values read(const ItemTable& table, const Render::RenderSection& section)
{
    Values v = readPlacement(table, section);
    v.invert = table.check(kInvert).value;
    return v;
}

namespace {

// A file or scene mask: seconds into the object, and the object's length in seconds.
struct ObjectTime {
    double at = 0;
    double length = 0;
};
ObjectTime objectTime(const Render::RenderSection& section)
{
    const Edit::Scene* scene = section.scene;
    if (!scene || scene->videoRate <= 0)
        return {};
    // Seconds per frame: a rate of 30 with a scale of 1 gives 1/30.
    const double spf = double(scene->videoScale) / double(scene->videoRate);
    // The end frame belongs to the object, hence the + 1: frames 10 to 39 at 30 per second last 1
    // second, and frame 25 is at 0.5.
    return {double(section.frame - section.start) * spf, double(section.end - section.start + 1) * spf};
}

bool isNamedBuffer(const std::u16string& path) { return !path.empty() && path[0] == u'*'; }

std::shared_ptr<Media::ResourceBuffer> sceneMask(const EffectItemMaskSelect& item,
    const Render::RenderSection& section, Cache::CacheService& caches)
{
    const ObjectTime t = objectTime(section);
    const double at = item.getSceneTime(t.at, t.length);
    // Rendered ahead by prepare, on the walk: asked for here first, the render would queue
    // behind the very task that waits for it.
    auto frame = caches.getImageCache().getVideoFrame(Cache::makeSceneName(item.scene), 0, at);
    if (!frame)
        return nullptr;
    return Cache::VramCache::createFromImage(frame.get(), {});
}

// The picture the selection names, uncut and unscaled (a figure at n x n).
std::shared_ptr<Media::ResourceBuffer> selectedImage(const EffectItemMaskSelect& item,
    const Render::RenderSection& section, int32_t n)
{
    // The first match wins: figure, named buffer, scene, then file. prepare tests in the same
    // order, so it requests the source that is used here.
    if (item.figure >= 0) {
        const Edit::Scene* scene = section.scene;
        return Resource::ResourceService::Get().figureList().createImage(item.figure, scene ? scene->width : n,
            scene ? scene->height : n, n, n, {1, 1, 1, 1}, 65536.0f, false);
    }
    if (isNamedBuffer(item.path)) {
        if (!section.cache)
            return nullptr;
        // The asterisk only marks the path as a buffer name: "*a" looks up "a".
        return section.cache->find(System::WideToUtf8(item.path.substr(1)));
    }
    auto* caches = Cache::CacheService::get();
    if (!caches)
        return nullptr;
    if (item.scene > 0)
        return sceneMask(item, section, *caches);
    if (item.path.empty())
        return nullptr;
    return caches->getVramCache().getImage(item.path);
}

} // namespace

void prepare(const EffectItemMaskSelect& item, const Render::RenderSection& section)
{
    auto* caches = Cache::CacheService::get();
    // Figures are drawn on demand and named buffers come from the section's cache, so neither has
    // anything to load ahead.
    if (!caches || item.figure >= 0 || isNamedBuffer(item.path))
        return;
    if (item.scene > 0) {
        const ObjectTime t = objectTime(section);
        // Name, index and time must match the request in sceneMask, or the frame rendered here is
        // not the one it looks up.
        caches->getImageCache().preloadVideoFrame(Cache::makeSceneName(item.scene), 0,
            item.getSceneTime(t.at, t.length));
    } else if (!item.path.empty()) {
        caches->getVramCache().preloadImage(item.path);
    }
}

namespace {

// The selected picture at the values' size, blurred when asked; scale is the displayed size
// per pixel of the unblurred picture.
FigureCache::Entry sizedMask(const EffectItemMaskSelect& item, const Values& values, Render::RenderSection& section)
{
    FigureCache::Entry made;
    auto image = selectedImage(item, section, values.size);
    if (!image || !image->hasTexture())
        return made;
    // Taken before the blur enlarges the image. A 400 x 200 picture at size 100 has scale 0.25 and
    // shows at 100 x 50; if the blur adds 20 pixels to each dimension, it shows at 105 x 55.
    made.scale = float(values.size) / float(std::max(image->getWidth(), image->getHeight()));
    if (values.blur > 0) {
        // The blur grows the mask by its margin; the scale stays the one of the sharp mask.
        // Cached masks are shared: the blur works on a copy.
        image = BokashiFilter::registered()->blur(FilterPass::duplicate(*image), values.blur, 0.0f,
            BokashiFilter::kGrow);
    }
    made.image = std::move(image);
    return made;
}

FigureCache::Key figureKey(const EffectItemMaskSelect& item, const Values& values, const Render::RenderSection& section)
{
    // Whatever changes the drawn figure must be in the key, or an outdated mask is handed out.
    FigureCache::Key key;
    key.figure = item.figure;
    key.size = values.size;
    key.blur = values.blur;
    // The same fallback to the mask's size as in selectedImage when there is no scene.
    key.sceneWidth = section.scene ? section.scene->width : values.size;
    key.sceneHeight = section.scene ? section.scene->height : values.size;
    const auto& entries = Resource::ResourceService::Get().figureList().entries();
    if (size_t(item.figure) < entries.size() && !entries[size_t(item.figure)].file.empty()) {
        // An SVG figure edited on disk is drawn anew.
        key.file = entries[size_t(item.figure)].file;
        std::error_code error;
        const auto written = std::filesystem::last_write_time(std::filesystem::path(key.file), error);
        // With the error code the call does not throw; an unreadable time becomes -1, so the key
        // stays equal while the file cannot be read.
        key.written = error ? -1 : int64_t(written.time_since_epoch().count());
    }
    return key;
}

} // namespace

// Takes the lock itself, so it must be called without it; get has released it by then.
void FigureCache::keep(const Entry& entry)
{
    const uint64_t bytes = uint64_t(entry.image->getWidth()) * entry.image->getHeight() * 8;
    // Without this return, an oversized mask at the front would stop the loop below at once and
    // empty the whole cache. At 8 bytes a pixel, 2896 x 2896 still fits and 2897 x 2897 does not.
    if (bytes > kBytes)
        return;
    std::lock_guard guard(lock);
    // Another thread may have made the same mask meanwhile: one entry per key.
    std::erase_if(entries, [&](const Entry& e) { return e.key == entry.key; });
    entries.insert(entries.begin(), entry);
    uint64_t total = 0;
    size_t kept = 0;
    // Counts from the newest until either limit is met. Three masks of 2000 x 2000 take 32,000,000
    // bytes each: two fit in 64 MiB, so kept ends at 2 and the oldest is dropped.
    for (; kept < entries.size() && kept < kEntries; ++kept) {
        const auto& image = *entries[kept].image;
        total += uint64_t(image.getWidth()) * image.getHeight() * 8;
        if (total > kBytes)
            break;
    }
    // Only the cache's reference goes; a mask that a draw still holds stays alive.
    entries.resize(kept);
}

Mask make(const EffectItemMaskSelect& item, const Values& values, Render::RenderSection& section,
    FigureCache* figures)
{
    Mask mask;
    // get calls the lambda outside its lock, so a slow drawing does not block other threads,
    // though two may draw the same mask.
    const FigureCache::Entry sized = figures && item.figure >= 0
        ? figures->get(figureKey(item, values, section), [&] { return sizedMask(item, values, section); })
        : sizedMask(item, values, section);
    if (!sized.image)
        return mask;
    mask.width = float(sized.image->getWidth()) * sized.scale;
    mask.height = float(sized.image->getHeight()) * sized.scale;
    // Only the displayed size is squeezed, not the image, so one cached figure serves every
    // aspect. An aspect of 0.5 halves the width and -0.5 the height; 1 or -1 gives zero, which
    // place cannot take.
    if (values.aspect > 0)
        mask.width *= float(1 - values.aspect);
    else if (values.aspect < 0)
        mask.height *= float(1 + values.aspect);
    mask.image = sized.image;
    return mask;
}

Placement place(const Values& values, float targetWidth, float targetHeight, float maskWidth, float maskHeight)
{
    // Both mask sizes must be nonzero, since they are divided by. For a 200 x 100 target with x 30
    // and y 0 the offset is (-130, -50), so pixel (130, 50) falls on the mask's middle.
    return {{-targetWidth / 2 - values.x, -targetHeight / 2 - values.y}, {1.0f / maskWidth, 1.0f / maskHeight},
        values.angleS, values.angleC};
}

} // namespace Effect::MaskRegion
