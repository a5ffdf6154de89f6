#include "effect/object/GroupControl.h"

#include "effect/EffectItemInteger.h"
#include "effect/MovePosition.h"
#include "media/RenderBuffer.h"
#include "render/RenderSection.h"
#include "effect/EffectItemNumberGroup.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"グループ制御";

// The position, then the rest, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const std::vector<ItemDecl> table = joinRows(MovePosition::kRows, {
        Items::number(u"X軸回転", 0, -3600, 3600, 0.01),
        Items::number(u"Y軸回転", 0, -3600, 3600, 0.01),
        Items::number(u"Z軸回転", 0, -3600, 3600, 0.01),
        Items::number(u"拡大率", 100, 0, 10000, 0.001),
        Items::layerRange(u"対象レイヤー数"),
    });
    return table;
}

enum Row : size_t { kX, kY, kZ, kGroup, kRotationX, kRotationY, kRotationZ, kZoom, kRange };

} // namespace

GroupControl::GroupControl()
    : BuiltinEffect(kName, kControl, kVideo, 1, u"オブジェクト制御", itemTable())
{
    anchorGroup = &table.get<EffectItemNumberGroup>(kGroup);
    zoomItem = &table.number(kZoom);
}

Render::RowMatrix GroupControl::localTransform(float x, float y, float z, float rotationX, float rotationY,
    float rotationZ, float zoomPercent)
{
    using Render::RowMatrix;
    const float zoom = zoomPercent * 0.01f;
    return RowMatrix::rotationZ(RowMatrix::radians(rotationZ)) * RowMatrix::rotationY(RowMatrix::radians(rotationY))
        * RowMatrix::rotationX(RowMatrix::radians(rotationX)) * RowMatrix::scaling(zoom, zoom, zoom)
        * RowMatrix::translation(x, y, z);
}

bool GroupControl::isFlat(const Render::ScopeRecord& scope)
{
    return scope.flat;
}

void GroupControl::controlVideo(Render::RenderSection& section)
{
    // Outside a walk there is no scope to fill and nothing inside the group to move.
    Render::ScopeRecord* scope = section.openingScope.get();
    if (!scope)
        return;
    const float x = float(table.number(kX).getCurrentValue(section));
    const float y = float(table.number(kY).getCurrentValue(section));
    const float z = float(table.number(kZ).getCurrentValue(section));
    const float rotationX = float(table.number(kRotationX).getCurrentValue(section));
    const float rotationY = float(table.number(kRotationY).getCurrentValue(section));
    const float rotationZ = float(table.number(kRotationZ).getCurrentValue(section));
    const float zoom = float(table.number(kZoom).getCurrentValue(section));
    const Render::RowMatrix local = localTransform(x, y, z, rotationX, rotationY, rotationZ, zoom);
    // Moving in the screen plane keeps the group flat; depth, turns and zoom do not.
    const bool ownFlat = zoom == 100.0f && z == 0.0f && rotationX == 0.0f && rotationY == 0.0f && rotationZ == 0.0f;

    if (const Render::ScopeRecord* parent = scope->parent.get()) {
        // A nested group moves within its parent and sees through the outermost group's eye.
        scope->world = local * parent->world;
        scope->viewProjection = parent->viewProjection;
        scope->hasViewProjection = parent->hasViewProjection;
        scope->flat = ownFlat && parent->flat;
    } else {
        uint32_t width = section.scene ? uint32_t(std::max(section.scene->width, 0)) : 0;
        uint32_t height = section.scene ? uint32_t(std::max(section.scene->height, 0)) : 0;
        if (section.state.target && section.state.target->getWidth() > 0) {
            width = section.state.target->getWidth();
            height = section.state.target->getHeight();
        }
        // The vanishing point sits on the group's position, so at z = 0 the group only shifts.
        scope->world = local;
        scope->viewProjection = Render::RenderSection::getScreenProjection(x, y, width, height);
        scope->hasViewProjection = true;
        scope->flat = ownFlat;
    }
}

OutputView GroupControl::getOutputView(Render::RenderSection& section)
{
    OutputView view = section.state;
    view.x += float(table.number(kX).getCurrentValue(section));
    view.y += float(table.number(kY).getCurrentValue(section));
    view.z += float(table.number(kZ).getCurrentValue(section));
    return view;
}

EffectItemLayerRange& GroupControl::getLayerRange()
{
    return table.get<EffectItemLayerRange>(kRange);
}

const EffectKind GroupControl::kind{17, kName, &registerBuiltin<GroupControl>};

} // namespace Effect
