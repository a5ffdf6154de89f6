#pragma once
// The region parameters that the mask filter and the partial filter share: where the mask
// sits, how it is turned, sized and softened, which mask it is, and whether a scene mask
// is stretched to the object's length and the mask inverted.
#include <vector>

#include "effect/ItemTable.h"

namespace Effect::MaskRegion {

// positionStep: the step of X and Y (the mask filter places it finer than the partial filter).
std::vector<ItemDecl> itemRows(double positionStep);

} // namespace Effect::MaskRegion
