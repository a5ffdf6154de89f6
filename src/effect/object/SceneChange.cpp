#include "effect/object/SceneChange.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "effect/ChoiceLists.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectRequest.h"
#include "effect/object/RectanglePass.h"
#include "media/Direct3DService.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/RenderSection.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "resource/NoiseImage.h"
#include "resource/ResourceService.h"
#include "shader/BlendStateList.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/StartupTables.h"
#include "undo/UpdateFlags.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"シーンチェンジ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::notifying(Items::select(u"種類", &ChoiceLists::sceneChanges(), 0)),
        Items::number(u"角度", 0, 0, 360, 1),
        Items::number(u"分割数", 5, 2, 1000, 1),
        Items::number(u"ぼかし", 2, 0, 100, 1),
        Items::check(u"縦方向", false),
        Items::check(u"反転", false),
        Items::check(u"縦横比固定", true),
    };
    return table;
}

enum Row : size_t { kKind, kAngle, kDivide, kBlur, kVertical, kReverse, kKeepAspect };

using Params = SceneChange::SceneChangeParams;
using Define = SceneChange::SceneChangeDefine;

// The plain copy shader of the image set, and the blend states by index.
constexpr size_t kCopyShader = 2;
// src x (1 - factor) + dst x factor on all four channels.
constexpr int kBlendByFactor = 21;

Platform::GpuBlendState* blendState(int index)
{
    return Shader::BlendStateList::shared()[index].createResource();
}

Media::PixelShader& copyShader()
{
    return Resource::ResourceService::Get().shaders().image(kCopyShader);
}

// Every rounding of the transitions: single precision, halves away from zero.
int32_t rounded(float value) { return int32_t(std::round(value)); }

void clearTarget(Media::RenderBuffer& target, const float colour[4])
{
    if (!target.getTexture())
        return;
    auto& context = Media::Direct3DService::get()->context();
    auto lock = context.lock();
    context.clear(*target.getTexture(), colour);
}

// frame = image x (1 - x) + frame x x.
void drawWithFactor(Media::RenderBuffer& target, Media::ResourceBuffer& image, float x)
{
    const float factor[4] = {x, x, x, x};
    copyShader().drawResourceToRenderBuffer(target, image, blendState(kBlendByFactor), factor);
}

void copyInto(Media::RenderBuffer& target, Media::ResourceBuffer& image)
{
    copyShader().drawResourceToRenderBuffer(target, image, blendState(Shader::BlendStateList::kCopy), nullptr);
}

// One pass of a scene-change shader over the frame, its 16 constants in the resource
// service's shared buffer, written and drawn under one hold of the context.
void drawWithConstants(Media::PixelShader& shader, Media::RenderBuffer& target, Media::ResourceBuffer& image,
    Media::ResourceBuffer* second, const void* constants)
{
    auto& context = Media::Direct3DService::get()->context();
    auto lock = context.lock();
    Media::ConstantBufferCommon& buffer = Resource::ResourceService::Get().shaders().constant16();
    buffer.update(constants);
    Platform::GpuBlendState* over = blendState(Shader::BlendStateList::kOver);
    if (second)
        shader.drawTwoInputsToRenderBufferWithConstants(target, image, *second, &buffer, over);
    else
        shader.drawToRenderBufferWithConstants(target, image, &buffer, over);
}

using Extent = Media::RenderBuffer::Extent;

Extent intersection(const Extent& a, const Extent& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom)};
}

// The parts of a outside b: up to four rectangles (bands above and below, pieces left and
// right between them).
std::vector<Extent> outside(const Extent& a, const Extent& b)
{
    const Extent common = intersection(a, b);
    if (common.empty())
        return {a};
    std::vector<Extent> parts;
    for (const Extent& part : {Extent{a.left, a.top, a.right, common.top},
             Extent{a.left, common.bottom, a.right, a.bottom}, Extent{a.left, common.top, common.left, common.bottom},
             Extent{common.right, common.top, a.right, common.bottom}})
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// Where a picture drawn moved by -(x, y) lands on the frame.
Extent landing(const Media::ResourceBuffer& image, const Media::RenderBuffer& target, int32_t x, int32_t y)
{
    return intersection({-x, -y, int32_t(image.getWidth()) - x, int32_t(image.getHeight()) - y},
        {0, 0, int32_t(target.getWidth()), int32_t(target.getHeight())});
}

// The picture moved by -(x, y) into the area of the frame, over what lies there, or in its
// place (what a draw over nothing gives): a copy where the frame is single-sampled. The
// offset shader discards what lies outside the picture, so a pass over the picture's
// landing area alone draws the same.
void placeOffset(Params& p, Media::ResourceBuffer& image, int32_t x, int32_t y, const Extent& area, bool replace)
{
    if (area.empty() || !p.target->getTexture())
        return;
    auto& context = Media::Direct3DService::get()->context();
    auto lock = context.lock();
    if (replace
        && context.copyRegion(*p.target->getTexture(), uint32_t(area.left), uint32_t(area.top), *image.getTexture(),
            uint32_t(area.left + x), uint32_t(area.top + y), uint32_t(area.right - area.left),
            uint32_t(area.bottom - area.top)))
        return;
    const int32_t constants[4] = {x, y, 0, 0};
    Media::ConstantBufferCommon& buffer = Resource::ResourceService::Get().shaders().constant16();
    buffer.update(constants);
    context.setConstantBuffer(0, &buffer.get());
    p.target->createRenderTargetView();
    RectanglePass::draw(p.resource->offset, *p.target->getTexture(), p.target->getWidth(), p.target->getHeight(),
        image, area, blendState(replace ? Shader::BlendStateList::kCopy : Shader::BlendStateList::kOver));
}

void drawOffset(Params& p, Media::ResourceBuffer& image, int32_t x, int32_t y)
{
    placeOffset(p, image, x, y, landing(image, *p.target, x, y), false);
}

// The after picture as it is before the transition changes the frame.
std::unique_ptr<Media::ResourceBuffer> copyAfter(Params& p)
{
    return p.target->copyToResourceBuffer(true);
}

float forward(const Params& p) { return p.reverse ? 1.0f - p.t : p.t; }

// Transitions that move the before picture off the frame turn, reversed, into the after
// picture moving onto the before one: the frame takes the before picture, and the moving
// picture is the after one.
template <class Draw>
void moveOff(Params& p, Draw draw)
{
    if (!p.reverse) {
        draw(*p.before);
        return;
    }
    auto after = copyAfter(p);
    copyInto(*p.target, *p.before);
    draw(*after);
}

void crossFade(Params& p, const Define&)
{
    drawWithFactor(*p.target, *p.before, p.t);
}

void fadeThrough(Params& p, const float colour[4])
{
    const float x = 2.0f * p.t;
    if (x < 1.0f) {
        clearTarget(*p.target, colour);
        drawWithFactor(*p.target, *p.before, x);
    } else {
        p.before->clear(colour);
        drawWithFactor(*p.target, *p.before, x - 1.0f);
    }
}

void blackOut(Params& p, const Define&)
{
    static const float black[4] = {0, 0, 0, 1};
    fadeThrough(p, black);
}

void whiteOut(Params& p, const Define&)
{
    static const float white[4] = {1, 1, 1, 1};
    fadeThrough(p, white);
}

void slice(Params& p, const Define&)
{
    const int32_t offset = int32_t(float(p.target->getWidth()) * forward(p));
    const struct {
        int32_t offsetX, offsetY;
        uint32_t divide, unused;
    } constants{p.vertical ? 0 : offset, p.vertical ? offset : 0,
        uint32_t(SceneChange::stripCount(p.divide, p.target->getHeight())), 0};
    moveOff(p, [&](Media::ResourceBuffer& image) {
        drawWithConstants(p.resource->slice, *p.target, image, nullptr, &constants);
    });
}

// The strips of ランダムライン that still show the before picture at progress t, as runs of
// whole pixel lines across the frame (rows, or columns when vertical): each line's strip is
// the one the random-line shader works out, and a strip stays while its value of the
// shuffled ramp is not below t, as the shader compares them.
std::vector<Extent> randomLineRuns(const Params& p, uint32_t strips)
{
    static const std::vector<float> ramp = Resource::NoiseImage::shuffledRamp();
    const uint32_t across = p.vertical ? p.target->getWidth() : p.target->getHeight();
    const uint32_t size = p.vertical ? p.before->getWidth() : p.before->getHeight();
    const int32_t length = int32_t(p.vertical ? p.target->getHeight() : p.target->getWidth());
    std::vector<Extent> runs;
    int32_t start = -1;
    for (uint32_t line = 0; line <= across; ++line) {
        bool shown = false;
        if (line < across && size > 0) {
            const uint32_t k = line * strips / size;
            shown = k < ramp.size() && !(ramp[k] < p.t);
        }
        if (shown && start < 0)
            start = int32_t(line);
        if (!shown && start >= 0) {
            runs.push_back(p.vertical ? Extent{start, 0, int32_t(line), length} : Extent{0, start, length, int32_t(line)});
            start = -1;
        }
    }
    return runs;
}

// The shader draws the before picture where a strip is still shown and discards the rest:
// drawn over the shown strips alone it draws the same.
void randomLine(Params& p, const Define&)
{
    const uint32_t n = uint32_t(SceneChange::stripCount(p.divide, p.target->getHeight()));
    const struct {
        float ratio;
        uint32_t divideX, divideY, unused;
    } constants{p.t, p.vertical ? n : 0, p.vertical ? 0 : n, 0};
    if (!p.target->getTexture())
        return;
    auto& context = Media::Direct3DService::get()->context();
    auto lock = context.lock();
    Media::ConstantBufferCommon& buffer = Resource::ResourceService::Get().shaders().constant16();
    buffer.update(&constants);
    context.setConstantBuffer(0, &buffer.get());
    Media::ResourceBuffer& random = Resource::ResourceService::Get().shuffledRampImage();
    random.createShaderResourceView();
    context.setTexture(1, random.getTexture());
    p.target->createRenderTargetView();
    for (const Extent& run : randomLineRuns(p, n))
        RectanglePass::draw(p.resource->randomLine, *p.target->getTexture(), p.target->getWidth(),
            p.target->getHeight(), *p.before, run, blendState(Shader::BlendStateList::kOver));
    context.setTexture(1, nullptr);
}

void slide(Params& p, const Define&)
{
    const auto offset = SceneChange::slideOffset(p.angle, p.target->getWidth(), p.target->getHeight(), forward(p));
    moveOff(p, [&](Media::ResourceBuffer& image) { drawOffset(p, image, offset[0], offset[1]); });
}

void push(Params& p, const Define&)
{
    const float sign = p.reverse ? -1.0f : 1.0f;
    const float x = p.vertical ? 0.0f : sign * float(p.target->getWidth());
    const float y = p.vertical ? -sign * float(p.target->getHeight()) : 0.0f;
    const int32_t beforeX = rounded(x * p.t), beforeY = rounded(y * p.t);
    const int32_t afterX = rounded((p.t - 1.0f) * x), afterY = rounded((p.t - 1.0f) * y);
    auto after = copyAfter(p);
    // The before picture, then the after one over it, onto a cleared frame: each lands in
    // place of the clear, the after picture over the before one only where both land (a
    // line at most, where the roundings meet), and the clear stays only where neither does.
    const Extent frame{0, 0, int32_t(p.target->getWidth()), int32_t(p.target->getHeight())};
    const Extent beforeArea = landing(*p.before, *p.target, beforeX, beforeY);
    const Extent afterArea = landing(*after, *p.target, afterX, afterY);
    bool uncovered = false;
    for (const Extent& part : outside(frame, beforeArea))
        uncovered = uncovered || !outside(part, afterArea).empty();
    if (uncovered) {
        static const float clear[4] = {0, 0, 0, 0};
        clearTarget(*p.target, clear);
    }
    placeOffset(p, *p.before, beforeX, beforeY, beforeArea, true);
    for (const Extent& part : outside(afterArea, beforeArea))
        placeOffset(p, *after, afterX, afterY, part, true);
    placeOffset(p, *after, afterX, afterY, intersection(afterArea, beforeArea), false);
}

// The 3-D transitions draw the pictures as quads of their size through the screen
// projection; state holds what they change.
void drawQuad(Params& p, Media::ResourceBuffer& image, const OutputView& state, bool over = true)
{
    p.effect->drawTransformed(state, *p.target, image, over);
}

void swap(Params& p, const Define&)
{
    const float a = p.t * 180.0f * 0.017453292f;
    const float s = p.reverse ? std::sin(a) : -std::sin(a);
    const float length = float(p.vertical ? p.target->getHeight() : p.target->getWidth());
    const float ux = p.vertical ? 0.0f : s, uy = p.vertical ? -s : 0.0f;
    auto after = copyAfter(p);
    static const float clear[4] = {0, 0, 0, 0};
    clearTarget(*p.target, clear);
    OutputView beforeState, afterState;
    beforeState.x = 0.33f * length * ux;
    beforeState.y = 0.33f * length * uy;
    beforeState.z = (1.0f - std::cos(a)) * 512.0f;
    afterState.x = -0.33f * length * ux;
    afterState.y = -0.33f * length * uy;
    afterState.z = (1.0f + std::cos(a)) * 512.0f;
    // The nearer picture goes last; each replaces what lies under it.
    if (p.t < 0.5f) {
        drawQuad(p, *after, afterState, false);
        drawQuad(p, *p.before, beforeState, false);
    } else {
        drawQuad(p, *p.before, beforeState, false);
        drawQuad(p, *after, afterState, false);
    }
}

void shrinkTurn(Params& p, const Define&)
{
    const float t = forward(p);
    OutputView state;
    state.z = t * t * 1024.0f * 8.0f;
    state.rotationZ = t * 360.0f;
    state.opacity = 1.0f - t * t;
    moveOff(p, [&](Media::ResourceBuffer& image) { drawQuad(p, image, state); });
}

void turn(Params& p, const Define&)
{
    auto after = copyAfter(p);
    static const float clear[4] = {0, 0, 0, 0};
    clearTarget(*p.target, clear);
    const float angle = p.t * (p.reverse ? -180.0f : 180.0f);
    OutputView state;
    float& axis = p.vertical ? state.rotationX : state.rotationY;
    if (p.t < 0.5f) {
        axis = angle;
        drawQuad(p, *p.before, state);
    } else {
        axis = angle + 180.0f;
        drawQuad(p, *after, state);
    }
}

void cubeTurn(Params& p, const Define&)
{
    auto after = copyAfter(p);
    static const float clear[4] = {0, 0, 0, 0};
    clearTarget(*p.target, clear);
    const float length = float(p.vertical ? p.target->getHeight() : p.target->getWidth());
    const float k = p.reverse ? -90.0f : 90.0f;
    auto face = [&](Media::ResourceBuffer& image, float angle) {
        OutputView state;
        // The quad turns about the cube's centre.
        state.z = length / 2.0f;
        state.centreZ = length / 2.0f;
        (p.vertical ? state.rotationX : state.rotationY) = angle;
        drawQuad(p, image, state);
    };
    if (p.t < 0.5f) {
        face(*after, (p.t - 1.0f) * k);
        face(*p.before, p.t * k);
    } else {
        face(*p.before, p.t * k);
        face(*after, (p.t - 1.0f) * k);
    }
}

std::mutex filtersMutex;
SceneChange::BlurFilters& boundFilters()
{
    static SceneChange::BlurFilters filters;
    return filters;
}

[[noreturn]] void missingFilter(const char* className)
{
    throw System::Exception::make("Effect::EffectService::getDefaultEffect", "default effect not found", className);
}

// The picture nearer in time to the frame: before in the first half, after in the second.
Media::ResourceBufferPtr nearerPicture(Params& p)
{
    return p.t < 0.5f ? p.before->clone() : copyAfter(p);
}

void radialBlur(Params& p, const Define&)
{
    const float range = (1.0f - std::abs(2.0f * p.t - 1.0f)) * 80.0f;
    const auto filters = SceneChange::blurFilters();
    if (!filters.radialBlur)
        missingFilter("class Effect::BlurFilter");
    auto source = nearerPicture(p);
    auto blurred = filters.radialBlur(*source, range);
    if (blurred)
        copyInto(*p.target, *blurred);
}

void blur(Params& p, const Define&)
{
    const int32_t size = rounded((1.0f - std::abs(2.0f * p.t - 1.0f)) * 400.0f);
    const auto filters = SceneChange::blurFilters();
    if (!filters.blur)
        missingFilter("class Effect::BokashiFilter");
    auto blurred = filters.blur(nearerPicture(p), size);
    if (blurred)
        copyInto(*p.target, *blurred);
}

} // namespace

SceneChange::CommonResource::CommonResource()
{
    slice.loadEmbedded("scene_change_slice.frag");
    offset.loadEmbedded("scene_change_offset.frag");
    randomLine.loadEmbedded("scene_change_random_line.frag");
}

const std::vector<SceneChange::SceneChangeDefine>& SceneChange::defineList()
{
    static const std::vector<SceneChangeDefine> list = [] {
        const TransitionFunction functions[] = {crossFade, blackOut, whiteOut, slice, randomLine, slide, push,
            swap, shrinkTurn, turn, cubeTurn, radialBlur, blur};
        const auto& names = System::StartupTables::sceneChangeDefineList;
        std::vector<SceneChangeDefine> made;
        for (size_t i = 0; i < names.size(); ++i)
            made.push_back({names[i].name, i < std::size(functions) ? functions[i] : TransitionFunction{},
                names[i].flags});
        return made;
    }();
    return list;
}

void SceneChange::setBlurFilters(BlurFilters filters)
{
    std::lock_guard lock(filtersMutex);
    boundFilters() = std::move(filters);
}

SceneChange::BlurFilters SceneChange::blurFilters()
{
    std::lock_guard lock(filtersMutex);
    return boundFilters();
}

SceneChange::SceneChange()
    : BuiltinEffect(kName, kControl, kVideo, 5, u"シーンチェンジ", itemTable())
{
}

float SceneChange::progress(int32_t frame, int32_t start, int32_t end)
{
    const float t = float(frame - (start - 1)) / float(end - start + 1);
    return std::clamp(t, 0.0f, 1.0f);
}

std::array<int32_t, 2> SceneChange::slideOffset(int32_t angle, uint32_t width, uint32_t height, float t)
{
    const float a = float(angle) * 0.017453292f;
    const float c = std::cos(a), s = std::sin(a);
    const float w = float(width), h = float(height);
    float dx, dy;
    if (std::abs(h * c) > std::abs(w * s)) {
        dx = c > 0 ? w : -w;
        dy = w * s / std::abs(c);
    } else {
        dx = h * c / std::abs(s);
        dy = s > 0 ? h : -h;
    }
    return {rounded(dx * t), rounded(dy * t)};
}

int32_t SceneChange::stripCount(int32_t divide, uint32_t height)
{
    const int32_t half = int32_t(height / 2);
    return half < divide ? half : std::max(divide, 1);
}

void SceneChange::preInputVideo(Render::RenderSection& section) { renderBeforePicture(section); }

void SceneChange::renderBeforePicture(Render::RenderSection& section)
{
    section.preInputBuffer.reset();
    auto* render = Render::RenderService::get();
    if (!render || !section.scene)
        return;
    // The layers before this one, as they were on the frame before the object starts; the
    // movies among them go on playing.
    section.preInputBuffer = render->videoWorker().createRenderingBuffer(*section.scene, section.start - 1,
        section.frame - section.start + 1, section.layer - 1);
}

Media::ResourceBufferPtr SceneChange::copyBeforePicture(Render::RenderSection& section, const char* place)
{
    if (!section.preInputBuffer) {
        System::Log::warn(place, "no before frame buffer");
        return nullptr;
    }
    auto* buffer = dynamic_cast<Render::RenderVideoWorker::RenderingBuffer*>(section.preInputBuffer.get());
    if (!buffer) {
        System::Log::warn(place, "invalid before frame buffer");
        return nullptr;
    }
    if (!buffer->getTexture())
        return nullptr;
    return buffer->copyToResourceBuffer(true);
}

void SceneChange::controlVideo(Render::RenderSection& section)
{
    constexpr const char* kPlace = "Effect::SceneChange::controlVideo";
    Media::RenderBuffer* target = section.state.target;
    auto before = copyBeforePicture(section, kPlace);
    if (!before || !target || !target->getTexture())
        return;

    SceneChangeParams p;
    p.effect = this;
    p.resource = &shaders();
    p.before = before.get();
    p.target = target;
    p.t = progress(section.frame, section.start, section.end);
    p.angle = int32_t(std::lround(table.number(kAngle).getCurrentValue(section)));
    p.divide = int32_t(std::lround(table.number(kDivide).getCurrentValue(section)));
    p.blur = int32_t(std::lround(table.number(kBlur).getCurrentValue(section)));
    p.vertical = table.check(kVertical).value;
    p.reverse = table.check(kReverse).value;
    p.keepAspect = table.check(kKeepAspect).value;

    const int32_t value = table.select(kKind).value;
    const auto& list = defineList();
    if (value >= int32_t(list.size())) {
        wipe(p, value - int32_t(list.size()));
        return;
    }
    if (value < 0 || !list[size_t(value)].function) {
        System::Log::warn(kPlace, "no scene change func");
        return;
    }
    list[size_t(value)].function(p, list[size_t(value)]);
}

void SceneChange::wipe(SceneChangeParams& p, int32_t k)
{
    const auto& entries = Resource::ResourceService::Get().transitionList().entries();
    Media::ResourceBufferPtr mask;
    if (k >= 0 && size_t(k) < entries.size()) {
        try {
            mask = entries[size_t(k)].createImage(p.target->getWidth(), p.target->getHeight(), forward(p), p.blur,
                p.keepAspect != 0);
        } catch (const std::exception& e) {
            System::Log::warn("Effect::SceneChange::wipe", "%s", e.what());
        }
    }
    if (!mask) {
        System::Log::warn("Effect::SceneChange::wipe", "no scene change mask");
        return;
    }
    // Dual-source: the before texel first, the mask texel second, weighted by the mask's alpha.
    constexpr size_t kDualSourceShader = 7;
    const int blend = p.reverse ? Shader::BlendStateList::kSecondAlpha : Shader::BlendStateList::kSecondAlphaInverse;
    Resource::ResourceService::Get().shaders().image(kDualSourceShader).drawTwoInputsToRenderBuffer(*p.target,
        *p.before, *mask, blendState(blend));
}

bool SceneChange::onRequest(const EffectRequest& request)
{
    if (request.code != EffectRequest::kItemChanged)
        return false;
    if (request.edit) {
        request.edit->refreshAllSettings();
        request.edit->refreshSettingState = true;
        request.edit->objectChanged = true;
        request.edit->sceneChanged = true;
    }
    return true;
}

void SceneChange::updateItemStates()
{
    using namespace System::StartupTables;
    const int32_t value = table.select(kKind).value;
    const auto& list = defineList();
    const uint32_t flags = value >= 0 && size_t(value) < list.size() ? list[size_t(value)].flags : kWipeFlags;
    // The items the transition does not read stay in their rows, greyed.
    table.number(kAngle).enabled = (flags & kSceneChangeAngle) != 0;
    table.number(kDivide).enabled = (flags & kSceneChangeDivision) != 0;
    table.number(kBlur).enabled = (flags & kSceneChangeBlur) != 0;
    table.check(kReverse).enabled = (flags & kSceneChangeReverse) != 0;
    table.check(kKeepAspect).enabled = (flags & kSceneChangeKeepAspect) != 0;
    table.check(kVertical).enabled = (flags & kSceneChangeVertical) != 0;
}

void SceneChange::createCommonResource() { resource.create(); }

void SceneChange::shareResource(const EffectBase& other) { resource.share(dynamic_cast<const SceneChange&>(other).resource); }

SceneChange::CommonResource& SceneChange::shaders() const { return resource.get("Effect::SceneChange::shaders"); }

const EffectKind SceneChange::kind{65, kName, &registerBuiltin<SceneChange>};

} // namespace Effect
