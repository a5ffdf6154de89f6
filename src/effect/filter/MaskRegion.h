#pragma once
// The region parameters that the mask filter and the partial filter share: where the mask
// sits, how it is turned, sized and softened, which mask it is, and whether a scene mask
// is stretched to the object's length and the mask inverted; and the steps that make the
// mask from them.
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/ItemTable.h"
#include "media/ResourceBuffer.h"

namespace Render {
class RenderSection;
}

namespace Effect {
class EffectItemMaskSelect;
}

namespace Effect::MaskRegion {

// The table rows, in order; positionStep is the step of X and Y (the mask filter places it
// finer than the partial filter).
std::vector<ItemDecl> itemRows(double positionStep);
enum Item { kX, kY, kGroup, kAngle, kSize, kAspect, kBlur, kMask, kSceneLength, kInvert };

// The region's values at the section's frame.
struct Values {
    float x = 0, y = 0;
    float angleS = 0, angleC = 1; // sin and cos of 回転, turning clockwise on screen
    int32_t size = 0;            // サイズ rounded: the side the mask is made at
    double aspect = 0;           // 縦横比 / 100
    int32_t blur = 0;
    bool invert = false;
    // A size below 1, or an aspect that squeezes the mask to nothing.
    bool empty() const { return size < 1 || aspect <= -1 || aspect >= 1; }
};
Values read(const ItemTable& table, const Render::RenderSection& section);
// The same without the invert check, for tables that share only the rows up to ぼかし.
Values readPlacement(const ItemTable& table, const Render::RenderSection& section);

// Asks the caches for the selected mask ahead of the frame; a scene mask is rendered only
// when asked for here, before the object's task runs.
void prepare(const EffectItemMaskSelect& item, const Render::RenderSection& section);

// The mask made for the values and its displayed size (its longer side at size pixels,
// grown by the blur's margin and squeezed by the aspect); no image when the selection
// gives none (a file that cannot be read, a scene that is gone).
struct Mask {
    std::shared_ptr<Media::ResourceBuffer> image;
    float width = 0;
    float height = 0;
};
Mask make(const EffectItemMaskSelect& item, const Values& values, Render::RenderSection& section);

// The constants of a mask pass: the target pixel plus offset is the point relative to the
// mask's middle.
struct Placement {
    float offset[2];
    float inverseMaskSize[2];
    float angleS;
    float angleC;
};
Placement place(const Values& values, float targetWidth, float targetHeight, float maskWidth, float maskHeight);

} // namespace Effect::MaskRegion
