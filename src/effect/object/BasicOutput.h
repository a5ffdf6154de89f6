#pragma once
// The drawing of an object into the frame shared by the standard drawing and the movie
// output: position, centre, rotation, zoom, opacity and blend mode.
#include <vector>

#include "effect/ItemTable.h"

namespace Effect {

class BasicOutput {
public:
    // The parameters both outputs start with, in saved order.
    static std::vector<ItemDecl> itemRows();
};

} // namespace Effect
