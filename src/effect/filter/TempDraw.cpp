#include "effect/filter/TempDraw.h"

#include "effect/object/OutputShaderEffect.h"
#include "media/RenderBuffer.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"オフスクリーン描画";

// It has no parameters of its own.
std::span<const ItemDecl> itemTable() { return {}; }

// The drawing part of the object's output: a control effect's first, else its output
// effect's; none when neither draws.
OutputShaderEffect* findDrawing(const Edit::Object& object)
{
    for (const uint8_t type : {EffectBase::kControl, EffectBase::kOutput})
        for (const auto& effect : object.effects)
            if (effect->type == type)
                if (auto* drawing = dynamic_cast<OutputShaderEffect*>(effect.get()))
                    return drawing;
    return nullptr;
}

} // namespace

TempDraw::TempDraw()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"", itemTable())
{
}

Media::ResourceBufferPtr TempDraw::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    if (section.offscreen)
        return input;
    const Edit::ObjectRef& head = section.sectionList && !section.sectionList->empty() ? section.sectionList->front()
                                                                                      : section.object;
    OutputShaderEffect* drawing = head ? findDrawing(*head) : nullptr;
    if (!drawing)
        return input;
    int64_t width = section.scene ? section.scene->width : 0, height = section.scene ? section.scene->height : 0;
    if (section.state.target) {
        width = section.state.target->getWidth();
        height = section.state.target->getHeight();
    }
    auto frame = FilterPass::newBuffer(width, height);
    drawing->drawToTarget(section, frame, *input);
    // The picture now carries the whole placement: the output draws it 1:1, and only the
    // opacity and blend mode are left to apply. Its handle becomes a point at the origin,
    // the frame-sized picture being no outline of the object.
    section.offscreen = true;
    section.drawn = true;
    Effect::OutputView& s = section.state;
    s.x = s.y = s.z = 0;
    s.rotationX = s.rotationY = s.rotationZ = 0;
    s.scaleX = s.scaleY = s.scaleZ = 1;
    s.centreX = s.centreY = s.centreZ = 0;
    return frame;
}

const EffectKind TempDraw::kind{60, kName, &registerBuiltin<TempDraw>};

} // namespace Effect
