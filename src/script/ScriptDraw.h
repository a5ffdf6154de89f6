#pragma once
// A script drawing its object image itself, any number of times per run: as the usual
// rectangle with extra offsets, zoom, opacity and rotation, or as polygons whose corners the
// script gives (textured or coloured). Without a drawing target the drawing goes through the
// object's own output into the frame; with one (obj.setoption "drawtarget") into that buffer.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "script/ScriptBufferHost.h"

namespace Effect {
struct OutputView;
}
namespace Media {
class VertexList;
}

namespace Plugin::ScriptDraw {

// The object's standard output drawing image (through list when given) into target as the
// state places it. Bound at start-up; the output effects live above the script library.
using DrawForScript = std::function<void(Render::RenderSection& section, const Effect::OutputView& state,
    Media::ResourceBuffer& target, Media::ResourceBuffer& image, Media::VertexList* list)>;
void setDrawForScript(DrawForScript draw);

struct DrawArgs {
    float ox = 0, oy = 0, oz = 0;
    float zoom = 1, alpha = 1;
    float rx = 0, ry = 0, rz = 0;
};
void draw(ScriptBufferHost& host, const DrawArgs& args);

// The direct form: four corners (x, y, z each) and optionally their texture positions in
// pixels of the object image (clamped into it). A quad of its own for every call.
void drawQuad(ScriptBufferHost& host, const std::array<float, 12>& corners,
    const std::optional<std::array<float, 8>>& texture, float alpha);

// The table form: entries of 5, 7, 8 or 10 numbers are vertices (perPolygon 3 or 4 to a
// polygon), of 20, 28, 32 or 40 numbers whole quads. Script errors: "invalid vertex num
// (%d/%d)", "invalid number of argument".
void drawPolygons(ScriptBufferHost& host, const std::vector<std::vector<double>>& entries, int64_t perPolygon,
    float alpha);

} // namespace Plugin::ScriptDraw
