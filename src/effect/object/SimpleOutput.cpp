#include "effect/object/SimpleOutput.h"

#include <cmath>

#include "effect/ChoiceLists.h"
#include "effect/EffectItemSelect.h"
#include "media/RenderSectionBase.h"
#include "render/RenderSection.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"基本出力";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"X", 0, -10000, 10000, 1),
        Items::number(u"Y", 0, -10000, 10000, 1),
        Items::group(0, 2),
        Items::number(u"拡大率", 100, 0, 10000, 0.001),
        Items::number(u"透明度", 0, 0, 100, 0.01),
        Items::select(u"合成モード", &ChoiceLists::blendMode(), 0),
    };
    return table;
}

enum Row : size_t { kX = 0, kY = 1, kZoom = 3, kTransparency = 4, kBlendMode = 5 };

bool whole(float v) { return v == std::trunc(v); }

// Nothing scales or turns the object and it stands on whole pixels: it can go 1:1.
bool standsOnPixels(const OutputView& v)
{
    return v.scaleX == 1 && v.scaleY == 1 && v.scaleZ == 1 && v.rotationX == 0 && v.rotationY == 0
        && v.rotationZ == 0 && whole(v.x) && whole(v.y) && whole(v.z) && whole(v.centreX) && whole(v.centreY)
        && whole(v.centreZ);
}

} // namespace

SimpleOutput::SimpleOutput()
    : BuiltinEffect(kName, kOutput, kVideo, 1, u"", itemTable())
{
}

void SimpleOutput::outputVideo(Render::RenderSection& section, Media::RenderBuffer& target,
    Media::ResourceBuffer& image)
{
    const float zoom = float(table.number(kZoom).getCurrentValue(section)) * 0.01f;
    if (zoom == 1.0f && standsOnPixels(section.state)) {
        section.state.x += float(std::round(table.number(kX).getCurrentValue(section)));
        section.state.y += float(std::round(table.number(kY).getCurrentValue(section)));
        if (const auto& layer = section.state.layerMatrix) {
            section.state.x += float(layer->x);
            section.state.y += float(layer->y);
        }
        drawAtPixel(section, target, image);
        return;
    }
    // Drawn flat: no group or camera scope reaches it.
    section.cameraScope.reset();
    section.groupScope.reset();
    section.state.camera.reset();
    section.state.group.reset();
    drawObject(section, target, &image);
}

OutputView SimpleOutput::getOutputView(Render::RenderSection& section)
{
    OutputView v = section.state;
    v.x += float(std::round(table.number(kX).getCurrentValue(section)));
    v.y += float(std::round(table.number(kY).getCurrentValue(section)));
    if (!section.split)
        applyZoom(v, table.number(kZoom).getCurrentValue(section));
    applyTransparencyAndBlend(v, table.number(kTransparency).getCurrentValue(section), table.select(kBlendMode).value);
    return v;
}

const EffectKind SimpleOutput::kind{14, kName, &registerBuiltin<SimpleOutput>};

} // namespace Effect
