/*
 * Shared part of the outputs that place and draw a picture. itemRows supplies the parameter rows,
 * the constructor builds the table from the list it is given, and outputVideo draws along one of
 * two paths. getOutputView combines the placement already in the section with the current row
 * values.
 */
#include "effect/object/BasicOutput.h"

#include "effect/ChoiceLists.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectItemSelect.h"
#include "effect/MovePosition.h"
#include "render/RenderSection.h"

namespace Effect {

namespace {

// Table indices of the rows below (the position rows X, Y, Z and their group come first).
enum Row : size_t {
    kX = 0,
    kY = 1,
    kZ = 2,
    kGroup = 3,
    // Follows the four position rows that joinRows puts first; the indices after it keep the order
    // of itemRows.
    kCentreX = 4,
    kCentreY,
    kCentreZ,
    kRotationX,
    kRotationY,
    kRotationZ,
    kZoom,
    kAspect,
    kTransparency,
    kBlendMode,
};

} // namespace

std::vector<ItemDecl> BasicOutput::itemRows()
{
    return joinRows(MovePosition::kRows, {
        Items::number(u"中心X", 0, -5000, 5000, 0.01),
        Items::number(u"中心Y", 0, -5000, 5000, 0.01),
        Items::number(u"中心Z", 0, -5000, 5000, 0.01),
        Items::number(u"X軸回転", 0, -3600, 3600, 0.01),
        Items::number(u"Y軸回転", 0, -3600, 3600, 0.01),
        Items::number(u"Z軸回転", 0, -3600, 3600, 0.01),
        Items::number(u"拡大率", 100, 0, 10000, 0.001),
        Items::number(u"縦横比", 0, -100, 100, 0.001),
        Items::number(u"透明度", 0, 0, 100, 0.01),
        Items::select(u"合成モード", &ChoiceLists::blendMode(), 0),
    });
}

BasicOutput::BasicOutput(const char16_t* name, uint8_t media, std::span<const ItemDecl> itemTable)
    : MoveEffect(name, kOutput, media, media, u""), table(items, itemTable)
{
    // Both pointers refer to items of table, which is built after the MoveEffect base, so they can
    // only be set from here on.
    anchorGroup = &table.get<EffectItemNumberGroup>(kGroup);
    zoomItem = &table.number(kZoom);
}

void BasicOutput::outputVideo(Render::RenderSection& section, Media::RenderBuffer& target, Media::ResourceBuffer& image)
{
    // An offscreen picture (see TempDraw) already carries the object's placement, so it must not
    // be placed a second time.
    if (section.offscreen)
        drawAtPixel(section, target, image);
    else
        drawObject(section, target, &image);
}

OutputView BasicOutput::getOutputView(Render::RenderSection& section)
{
    // A copy: the row values add to the placement the section already holds, and the sums are not
    // written back to section.state.
    OutputView v = section.state;
    auto value = [&](size_t row) { return table.number(row).getCurrentValue(section); };
    v.x += float(value(kX));
    v.y += float(value(kY));
    v.z += float(value(kZ));
    // The parts of a split object carry their own placement.
    if (!section.split) {
        v.rotationX += float(value(kRotationX));
        v.rotationY += float(value(kRotationY));
        v.rotationZ += float(value(kRotationZ));
        v.centreX += float(value(kCentreX));
        v.centreY += float(value(kCentreY));
        v.centreZ += float(value(kCentreZ));
        applyZoom(v, value(kZoom));
        // The sign picks the axis that shrinks, and neither grows: 25 multiplies scaleX by 0.75,
        // -25 does so to scaleY, 100 makes scaleX 0, and 0 leaves both.
        const float aspect = float(value(kAspect));
        if (aspect > 0)
            v.scaleX *= (100.0f - aspect) * 0.01f;
        else if (aspect < 0)
            v.scaleY *= (aspect + 100.0f) * 0.01f;
    }
    // Outside the split check, so the parts of a split object take these values too.
    applyTransparencyAndBlend(v, value(kTransparency), table.select(kBlendMode).value);
    return v;
}

} // namespace Effect
