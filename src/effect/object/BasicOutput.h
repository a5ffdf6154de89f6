#pragma once
// The drawing of an object into the frame shared by the standard drawing and the movie
// output: position, centre, rotation, zoom, aspect ratio, opacity and blend mode, under the
// object's group and camera.
#include <vector>

#include "effect/BuiltinEffect.h"
#include "effect/MoveEffect.h"
#include "effect/ItemTable.h"
#include "effect/object/OutputShaderEffect.h"

namespace Effect {

class BasicOutput : public MoveEffect, public OutputShaderEffect {
public:
    // The parameters both outputs start with, in saved order.
    static std::vector<ItemDecl> itemRows();

    // A picture already drawn off-screen with its full transform goes back 1:1; any other
    // is drawn with the values of getOutputView.
    void outputVideo(Render::RenderSection& section, Media::RenderBuffer& target, Media::ResourceBuffer& image) override;
    // The section's object state with this output's items at the section's frame.
    OutputView getOutputView(Render::RenderSection& section) override;

protected:
    BasicOutput(const char16_t* name, uint8_t media, std::span<const ItemDecl> itemTable);

    ItemTable table;
};

} // namespace Effect
