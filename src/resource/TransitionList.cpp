/*
 * Lists the wipes and draws the mask of one of them at a given progress. The constructor joins the
 * built-in table with the folder's PNG files; createImage then picks a way by kind, and for shapes
 * by whether there is an outline. The clip and blur effects come from one process-wide set guarded
 * by a mutex, which has to be filled before a mask that needs them is made.
 */
#include "resource/TransitionList.h"

#include <algorithm>
#include <mutex>

#include "media/CanvasUpload.h"
#include "platform/draw/Painter.h"
#include "resource/EntryFiles.h"
#include "resource/FigureOutlines.h"
#include "resource/TransitionImageMask.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Text.h"

namespace Resource {
namespace {

struct BuiltIn {
    const char16_t* name;
    FigureOutlines::Kind outline;
    // Size of the shape at progress 1 relative to the frame. A circle needs about the square root
    // of 2 for its edge to reach the corners, a diamond 2.
    float scale;
    int32_t kind;
};

const BuiltIn kBuiltIns[] = {
    {u"ワイプ(円)", FigureOutlines::Circle, 1.41421f, TransitionEntry::kShape},
    {u"ワイプ(四角)", FigureOutlines::Diamond, 2.0f, TransitionEntry::kShape},
    {u"ワイプ(時計)", FigureOutlines::Square, 1.0f, TransitionEntry::kClock},
    {u"ワイプ(横)", FigureOutlines::Square, 1.0f, TransitionEntry::kHorizontal},
    {u"ワイプ(縦)", FigureOutlines::Square, 1.0f, TransitionEntry::kVertical},
    {u"ワイプ(星型)", FigureOutlines::Star, 3.0f, TransitionEntry::kShape},
    {u"ワイプ(ハート)", FigureOutlines::Heart, 2.2f, TransitionEntry::kShape},
};

std::mutex& effectsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Callers hold effectsMutex while they use the reference.
TransitionEffects& registered()
{
    static TransitionEffects effects;
    return effects;
}

[[noreturn]] void missingEffect(const char* className)
{
    throw System::Exception::make("Effect::EffectService::getDefaultEffect", "default effect not found", className);
}


Media::ResourceBufferPtr opaqueBlack(uint32_t width, uint32_t height)
{
    auto image = std::make_unique<Media::ResourceBuffer>(width, height);
    const float black[4] = {0, 0, 0, 1};
    image->clear(black);
    return image;
}

} // namespace

void TransitionList::setEffects(TransitionEffects effects)
{
    std::lock_guard lock(effectsMutex());
    registered() = std::move(effects);
}

// The change runs under the lock, so kinds that register at the same time keep each other's
// effects. It must not call setEffects, updateEffects or effects itself: the mutex is not
// recursive.
void TransitionList::updateEffects(const std::function<void(TransitionEffects&)>& change)
{
    std::lock_guard lock(effectsMutex());
    change(registered());
}

TransitionEffects TransitionList::effects()
{
    std::lock_guard lock(effectsMutex());
    // A copy, so the caller runs the effects after the lock is released.
    return registered();
}

TransitionList::TransitionList(const std::u16string& transitionFolder)
{
    const FigureOutlines& outlines = FigureOutlines::get();
    for (const BuiltIn& b : kBuiltIns)
        list.push_back({b.name, &outlines.outline(b.outline), b.scale, {}, b.kind});
    // Braced initialisers are evaluated left to right, so the name is read before file is moved
    // from.
    for (auto& file : listEntryFiles(transitionFolder, u"png"))
        list.push_back({System::FileName::getBaseName(file), nullptr, 1.0f, std::move(file), TransitionEntry::kShape});
}

std::vector<std::u16string> TransitionList::names() const { return entryNames(list); }

int TransitionList::findIndex(const std::u16string& name) const { return findEntry(list, name); }

Media::ResourceBufferPtr TransitionEntry::createImage(uint32_t width, uint32_t height, float progress, int blur,
    bool keepAspect) const
{
    if (width == 0 || height == 0)
        return nullptr;
    TransitionEffects effects = TransitionList::effects();
    const float w = static_cast<float>(width), h = static_cast<float>(height), p = progress;
    switch (kind) {
    case kClock: {
        if (!effects.angleClip)
            missingEffect("Effect::AngleClipFilter");
        auto image = opaqueBlack(width, height);
        // The range shrinks from -360 degrees at progress 0 through -270 at 0.25 to 0 at 1.
        effects.angleClip(*image, 90.0f, -360.0f * (1.0f - p), 0.0f, 0.0f, blur);
        return image;
    }
    case kHorizontal:
    case kVertical: {
        if (!effects.lineClip)
            missingEffect("Effect::LineClipFilter");
        auto image = opaqueBlack(width, height);
        // On a width of 1920 the offset goes from -960 through 0 to 960, edge to edge.
        if (kind == kHorizontal)
            effects.lineClip(*image, -90.0f, (p - 0.5f) * w, 0.0f, blur);
        else
            effects.lineClip(*image, 0.0f, 0.0f, (p - 0.5f) * h, blur);
        return image;
    }
    default:
        break;
    }
    if (!outline)
        return TransitionImageMask::create(file, width, height, progress, blur, keepAspect);
    if (blur > 0 && !effects.blur)
        missingEffect("Effect::BokashiFilter");

    // The shape grows from the centre; white on transparent, so the alpha is the mask.
    auto image = std::make_unique<Media::ResourceBuffer>(width, height);
    Platform::Canvas canvas = Media::CanvasUpload::makeCanvas(*image);
    // With keepAspect both sides follow the longer one: 1920x1080 at progress 0.5 and scale
    // 1.41421 gives a box of about 1358 x 1358, otherwise 1358 x 764.
    float shapeWidth = keepAspect ? p * std::max(w, h) * scale : p * w * scale;
    float shapeHeight = keepAspect ? p * std::max(w, h) * scale : p * h * scale;
    if (shapeWidth > 0.0f && shapeHeight > 0.0f) {
        Platform::Painter painter(canvas);
        // Once the box outgrows the frame its corner turns negative, which keeps the shape
        // centred.
        painter.fillPath(outline->createPathGeometry((w - shapeWidth) / 2.0f, (h - shapeHeight) / 2.0f, shapeWidth,
                             shapeHeight),
            Platform::Brush::solid({1, 1, 1, 1}));
    }
    Media::CanvasUpload::upload(canvas, *image);
    if (blur > 0)
        return effects.blur(std::move(image), blur);
    return image;
}

} // namespace Resource
