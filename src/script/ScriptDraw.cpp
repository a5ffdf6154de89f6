/*
 * Turns a script's draw calls into output drawing. Each entry point looks at the host's object
 * image, and drawQuad and drawPolygons also build a vertex list that they hand to drawList. The
 * host then decides the path: with a drawing target, drawIntoTarget fills a fresh state and calls
 * the function bound by setDrawForScript; without one, drawIntoFrame applies the arguments to a
 * copy of the object's section. The binding must be in place before drawing into a target has any
 * effect.
 */
#include "script/ScriptDraw.h"

#include <algorithm>
#include <string>

#include "edit/Object.h"
#include "effect/OutputView.h"
#include "effect/ScriptEffect.h"
#include "media/ResourceBuffer.h"
#include "media/VertexList.h"
#include "render/RenderSection.h"

namespace Plugin::ScriptDraw {
namespace {

// A static inside the function is made on first use, so binding works whatever order the program's
// globals are initialised in. Unbound, it is empty and tests false.
DrawForScript& drawForScript()
{
    static DrawForScript bound;
    return bound;
}

bool hasPixels(const Media::ResourceBuffer* image) { return image && image->getWidth() && image->getHeight(); }

// Into the drawing target: a state of the script's own, with the object's blend mode and sampler.
void drawIntoTarget(ScriptBufferHost& host, const DrawArgs& args, Media::ResourceBuffer& image,
    Media::VertexList* list)
{
    // The caller must have checked that a drawing target is set, since it is dereferenced below.
    auto& section = host.renderSection();
    // The state's position, rotation, zoom and opacity come from the arguments alone, not from the
    // object's placement.
    Effect::OutputView state;
    state.x = args.ox;
    state.y = args.oy;
    state.z = args.oz;
    state.rotationX = args.rx;
    state.rotationY = args.ry;
    state.rotationZ = args.rz;
    state.scaleX = state.scaleY = state.scaleZ = args.zoom;
    state.opacity = args.alpha;
    state.blendMode = section.state.blendMode;
    // The sampler obj.setoption("sampler") chose, else the object's own.
    state.sampler = section.sampler ? static_cast<const void*>(section.sampler) : section.state.sampler;
    state.glossiness = 0.7f;
    if (drawForScript())
        drawForScript()(section, state, *host.drawingTarget(), image, list);
}

// Into the frame through the object's output, on a copy of the section so that calls do not
// accumulate.
void drawIntoFrame(ScriptBufferHost& host, const DrawArgs& args, Media::ResourceBuffer* image,
    std::shared_ptr<Media::VertexList> list)
{
    // Done before the copy, so whatever this updates in the section is part of what the arguments
    // are applied to.
    host.refreshObjectFields();
    Render::RenderSection copy = host.renderSection();
    // Offsets and rotations add to the object's, zoom and opacity multiply: opacity 0.5 drawn with
    // alpha 0.5 comes out at 0.25.
    copy.state.x += args.ox;
    copy.state.y += args.oy;
    copy.state.z += args.oz;
    copy.state.scaleX *= args.zoom;
    copy.state.scaleY *= args.zoom;
    copy.state.scaleZ *= args.zoom;
    copy.state.opacity *= args.alpha;
    copy.state.rotationX += args.rx;
    copy.state.rotationY += args.ry;
    copy.state.rotationZ += args.rz;
    // Without a list the copy keeps the mesh the section already had.
    if (list)
        copy.mesh = std::move(list);
    // A scene-change script has no output effect of its own: the scene change's drawing
    // puts the picture over the after picture in the frame.
    const bool sceneChange = copy.object && !copy.object->effects.empty()
        && dynamic_cast<const Effect::SceneChangeScript*>(copy.object->effects.front().get());
    // An image without pixels is passed on as null; a scene change then draws only if there is a
    // mesh.
    if (sceneChange) {
        if (const auto& draw = Effect::SceneChangeScript::transition().draw; draw && (hasPixels(image) || copy.mesh))
            draw(copy, hasPixels(image) ? image : nullptr);
    } else {
        copy.outputVideo(hasPixels(image) ? image : nullptr);
    }
    // Set on the frame path only, and even when no scene-change drawing is bound; drawing into a
    // target does not set it.
    host.setDrawn();
}

void drawList(ScriptBufferHost& host, std::shared_ptr<Media::VertexList> list, bool textured, float alpha)
{
    auto* image = host.objectImage();
    // A textured list without a picture draws nothing, while a coloured one goes on.
    if (textured && !hasPixels(image))
        return;
    DrawArgs args;
    args.alpha = alpha;
    if (host.drawingTarget()) {
        // A coloured list needs no picture; the drawing still takes one.
        Media::ResourceBuffer none(0, 0);
        drawIntoTarget(host, args, hasPixels(image) ? *image : none, list.get());
        return;
    }
    drawIntoFrame(host, args, image, std::move(list));
}

// The vertex builders narrow Lua's doubles to float and read without checking lengths: p and n
// need three numbers, c needs four.
Media::XYZ_UV uvVertex(const double* p, float u, float v) { return {float(p[0]), float(p[1]), float(p[2]), u, v, 1, 0}; }
Media::XYZ_COL colourVertex(const double* p, const double* c)
{
    return {float(p[0]), float(p[1]), float(p[2]), float(c[0]), float(c[1]), float(c[2]), float(c[3])};
}
// The normal is stored before the texture position, the reverse of the order in a script's entry.
Media::XYZ_UV_NORM uvNormVertex(const double* p, float u, float v, const double* n)
{
    return {float(p[0]), float(p[1]), float(p[2]), float(n[0]), float(n[1]), float(n[2]), u, v, 1, 0};
}
Media::XYZ_COL_NORM colourNormVertex(const double* p, const double* c, const double* n)
{
    return {float(p[0]), float(p[1]), float(p[2]), float(n[0]), float(n[1]), float(n[2]), float(c[0]), float(c[1]),
        float(c[2]), float(c[3])};
}

// Calls make once per vertex with the start of the entry and the corner number. With
// verticesPerEntry 1 the corner stays 0; with 4, ten entries give forty vertices.
template <class List, class Make>
std::shared_ptr<Media::VertexList> fill(const std::vector<std::vector<double>>& entries, size_t verticesPerEntry,
    Make make)
{
    auto list = std::make_shared<List>();
    list->vertices.reserve(entries.size() * verticesPerEntry);
    for (const auto& entry : entries)
        for (size_t corner = 0; corner < verticesPerEntry; ++corner)
            list->vertices.push_back(make(entry.data(), corner));
    return list;
}

} // namespace

// Passing an empty function unbinds it, and drawing into a target then does nothing.
void setDrawForScript(DrawForScript draw) { drawForScript() = std::move(draw); }

void draw(ScriptBufferHost& host, const DrawArgs& args)
{
    auto* image = host.objectImage();
    if (!hasPixels(image))
        return;
    // A null list means the plain rectangle.
    if (host.drawingTarget())
        drawIntoTarget(host, args, *image, nullptr);
    else
        drawIntoFrame(host, args, image, nullptr);
}

void drawQuad(ScriptBufferHost& host, const std::array<float, 12>& corners,
    const std::optional<std::array<float, 8>>& texture, float alpha)
{
    auto* image = host.objectImage();
    if (!hasPixels(image))
        return;
    // Used when the script gives no texture positions. They go round the picture, so the script's
    // corners must go round in the same order.
    static constexpr float kCornerUv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    auto quad = std::make_shared<Media::VertexListQuadPosUv>();
    const float w = float(image->getWidth()), h = float(image->getHeight());
    for (int i = 0; i < 4; ++i) {
        float u = kCornerUv[i * 2], v = kCornerUv[i * 2 + 1];
        if (texture) {
            // Pixels become fractions: in an image 200 wide, 50 gives 0.25 and 300 is clamped to
            // 1. The sizes are not zero, because hasPixels passed above.
            u = std::clamp((*texture)[i * 2] / w, 0.0f, 1.0f);
            v = std::clamp((*texture)[i * 2 + 1] / h, 0.0f, 1.0f);
        }
        quad->vertices.push_back({corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2], u, v, 1, 0});
    }
    drawList(host, std::move(quad), true, alpha);
}

void drawPolygons(ScriptBufferHost& host, const std::vector<std::vector<double>>& entries, int64_t perPolygon,
    float alpha)
{
    // The first entry's length picks the format for the whole list. An empty list gets length 0
    // and ends in the default case as an argument error.
    const size_t length = entries.empty() ? 0 : entries.front().size();
    const bool perVertex = length == 5 || length == 7 || length == 8 || length == 10;
    const bool textured = length == 5 || length == 8 || length == 20 || length == 32;
    // perPolygon is compared with 3 and 4 first, so the remainder is never taken with zero. Ten
    // vertices at 4 to a polygon fail with (10/4).
    if (perVertex && ((perPolygon != 3 && perPolygon != 4) || entries.size() % size_t(perPolygon) != 0)) {
        throw ScriptUsageError("invalid vertex num (" + std::to_string(entries.size()) + "/"
            + std::to_string(perPolygon) + ")");
    }
    // Without a picture a textured list returns quietly here, before the lengths of the other
    // entries are compared.
    if (textured && !hasPixels(host.objectImage()))
        return;
    // The cases below index by the common length, so a shorter entry would be read past its end.
    for (const auto& entry : entries)
        if (entry.size() != length)
            throw ScriptUsageError("invalid number of argument");
    // Stays 1 by 1 for a coloured list without a picture, which does not use it.
    float w = 1, h = 1;
    if (auto* image = host.objectImage(); hasPixels(image)) {
        w = float(image->getWidth());
        h = float(image->getHeight());
    }
    // Whole-quad entries ignore perPolygon.
    const bool triangles = perVertex && perPolygon == 3;
    std::shared_ptr<Media::VertexList> list;
    // The tags carry a list type without building a list, so one call names both the quad and the
    // triangle variant of a format.
    auto pick = [&](auto quadTag, auto triangleTag, auto make) {
        using Quad = typename decltype(quadTag)::type;
        using Triangle = typename decltype(triangleTag)::type;
        list = triangles ? fill<Triangle>(entries, 1, make) : fill<Quad>(entries, 1, make);
    };
    // Whole quads give texture positions in pixels, which are divided here without the clamp of
    // drawQuad. Vertex entries of 5 or 8 numbers skip this and pass u and v as given.
    auto pixels = [&](const double* uv, size_t corner) {
        return std::make_pair(float(uv[corner * 2] / w), float(uv[corner * 2 + 1] / h));
    };
    switch (length) {
    case 5:
        pick(std::type_identity<Media::VertexListQuadPosUv>{}, std::type_identity<Media::VertexListTrianglePosUv>{},
            [](const double* e, size_t) { return uvVertex(e, float(e[3]), float(e[4])); });
        break;
    case 7:
        pick(std::type_identity<Media::VertexListQuadPosColor>{},
            std::type_identity<Media::VertexListTrianglePosColor>{},
            [](const double* e, size_t) { return colourVertex(e, e + 3); });
        break;
    case 8:
        pick(std::type_identity<Media::VertexListQuadPosUvNorm>{},
            std::type_identity<Media::VertexListTrianglePosUvNorm>{},
            [](const double* e, size_t) { return uvNormVertex(e, float(e[3]), float(e[4]), e + 5); });
        break;
    // Position from index 0, colour from 3, normal from 7.
    case 10:
        pick(std::type_identity<Media::VertexListQuadPosColorNorm>{},
            std::type_identity<Media::VertexListTrianglePosColorNorm>{},
            [](const double* e, size_t) { return colourNormVertex(e, e + 3, e + 7); });
        break;
    // Twelve position numbers, then eight for the texture: corner 2 takes its position from 6 to 8
    // and its u and v from 16 and 17.
    case 20:
        list = fill<Media::VertexListQuadPosUv>(entries, 4, [&](const double* e, size_t c) {
            const auto [u, v] = pixels(e + 12, c);
            return uvVertex(e + c * 3, u, v);
        });
        break;
    // Twelve position numbers, then four colours of four numbers each.
    case 28:
        list = fill<Media::VertexListQuadPosColor>(
            entries, 4, [](const double* e, size_t c) { return colourVertex(e + c * 3, e + 12 + c * 4); });
        break;
    // As for 20, with four normals from index 20 on: corner 2 reads 26 to 28.
    case 32:
        list = fill<Media::VertexListQuadPosUvNorm>(entries, 4, [&](const double* e, size_t c) {
            const auto [u, v] = pixels(e + 12, c);
            return uvNormVertex(e + c * 3, u, v, e + 20 + c * 3);
        });
        break;
    // Positions from index 0, colours from 12, normals from 28.
    case 40:
        list = fill<Media::VertexListQuadPosColorNorm>(entries, 4, [](const double* e, size_t c) {
            return colourNormVertex(e + c * 3, e + 12 + c * 4, e + 28 + c * 3);
        });
        break;
    default:
        throw ScriptUsageError("invalid number of argument");
    }
    drawList(host, std::move(list), textured, alpha);
}

} // namespace Plugin::ScriptDraw
