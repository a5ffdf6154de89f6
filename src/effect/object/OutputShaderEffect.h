#pragma once
// The drawing base of every effect that puts pictures into a frame: an object's image (or
// the section's vertex list textured with it) placed into a render target with the
// object's transform, opacity and blend mode, under its group and camera scope (with
// depth, a translucent layer and normals for the lights); the pixel-exact path that needs
// no matrices; and the lighting and closing passes that end a camera scope.
//
// It is a mix-in without virtual operations. The process's GPU service and the resource
// service's state tables and shaders are looked up at the first draw, so an effect can be
// made (registered, cloned, loaded) where no GPU exists.
//
// Everything runs on the object render worker inside one object task; the shared constant
// buffers are written under the GPU context's lock and copied into the draw's own ring slot
// when the draw is recorded.
#include <array>
#include <cstdint>
#include <memory>

#include "effect/OutputView.h"
#include "media/RenderBuffer.h"

namespace Render {
class RenderSection;
class RowMatrix;
}
namespace Media {
class Direct3DService;
class ResourceBuffer;
class VertexList;
}
namespace Shader {
class SamplerStateList;
class BlendStateList;
class RasterizerStateList;
}
namespace Resource {
class ShaderTables;
}
namespace Platform {
class GpuSampler;
}

namespace Effect {

class OutputShaderEffect {
public:
    // The object constants (160 bytes, "Constant" in the shaders). Matrices are stored row
    // by row; the shaders read output component i as the dot product with row i, so the
    // product of row vectors is handed over transposed.
    struct ObjectConstants {
        float projection[16];
        float alpha;
        int32_t blend;
        float reserved0[2];
        float normalWorld[16];
        float shine;
        float reserved1[3];
    };
    static_assert(sizeof(ObjectConstants) == 160);

    // The shadow constants (64 bytes): the light's projection of the object.
    struct ShadowConstants {
        float lightProjection[16];
    };
    static_assert(sizeof(ShadowConstants) == 64);

    // The pixel-exact constants (16 bytes, "constant0"), plain and blending layouts.
    struct PixelConstants {
        float alpha;
        int32_t offset[2];
        int32_t unused;
    };
    struct BlendPixelConstants {
        int32_t blend;
        float alpha;
        int32_t offset[2];
    };
    static_assert(sizeof(PixelConstants) == 16 && sizeof(BlendPixelConstants) == 16);

    // The lighting constants (912 bytes) of one lighting pass: per shadowing light its
    // pixel-to-shadow projection, the lights themselves, their count and the ambient colour.
    struct LightingConstants {
        float projection[8][16];
        Media::LightSource source[8];
        int32_t lightNum;
        float ambient[3];
    };
    static_assert(sizeof(LightingConstants) == 912);

    // The blend modes the shaders know: 0 to 12 from the items, 20 to 23 from scripts.
    static constexpr int32_t kLastBlendMode = 23;
    static constexpr int32_t kFirstScriptBlendMode = 20;

    // The object as the section says, with its group, camera, lights and shadows.
    void drawObject(Render::RenderSection& section, Media::RenderBuffer& target, Media::ResourceBuffer* image);
    // The image 1:1 at whole pixels, with the view's opacity and blend mode only.
    void drawAtPixel(Render::RenderSection& section, Media::RenderBuffer& target, Media::ResourceBuffer& image);
    // A script's drawing into a picture: the state's own placement (no group, camera or
    // lights), its blend mode handed to the shaders as it is; the script modes (20 and up)
    // replace the target with the shader's combination instead of blending over it.
    void drawForScript(const OutputView& state, Media::ResourceBuffer& target, Media::ResourceBuffer& image,
        Media::VertexList* list);
    // The object with its full transform into a picture of its own, at opacity 1 and blend
    // mode 0 (off-screen drawing).
    void drawToTarget(Render::RenderSection& section, std::unique_ptr<Media::ResourceBuffer>& target,
        Media::ResourceBuffer& image);
    // The image placed by the state alone (no group or camera); over false replaces what
    // lies under the quad.
    void drawTransformed(const OutputView& state, Media::RenderBuffer& target, Media::ResourceBuffer& image, bool over);
    // The list drawn with the image at texture slot 0; slots 0 and 1 and the target are
    // unbound afterwards.
    void drawWithTexture(Media::ResourceBuffer* image, Media::VertexList& list);

    // What the outputs' items do to a drawing state: a zoom (percent) multiplies the three
    // scales; the transparency (percent) takes from the opacity; a blend mode other than 0
    // replaces the state's, limited to the shaders' range (0 keeps what a filter set).
    static void applyZoom(OutputView& view, double zoomPercent);
    static void applyTransparencyAndBlend(OutputView& view, double transparencyPercent, int32_t blendMode);

    // The lighting pass of a camera scope: the frame, then the translucent layer in the
    // colour work buffer, multiplied by the light the kept normals and depths receive. rays:
    // the view rays of the top-left, top-right, bottom-right and bottom-left corners.
    void applyCameraLights(Render::RenderSection& section, Media::RenderBuffer& target,
        const std::array<std::array<float, 3>, 4>& rays);
    // The closing pass of a camera scope: the translucent layer goes over the frame where it
    // lies in front of the opaque surfaces.
    void closeCameraScope(Media::RenderBuffer& target);

    // The mode handed to the shaders by drawObject: script modes draw as 0, and anything
    // outside 0..23 is limited to it.
    static int32_t objectBlendMode(int32_t mode);
    // The pixel offset of the pixel-exact path: the image's middle on the target's middle,
    // moved by the position less the centre, each sum in single precision and rounded half
    // away from zero.
    static std::array<int32_t, 2> pixelOffset(const OutputView& state, uint32_t imageWidth, uint32_t imageHeight,
        uint32_t targetWidth, uint32_t targetHeight);

    // Whether no pixel of a textured list (triangles or quads, texture coordinates 0 to 1 over
    // an image of that size) drawn through the row-vector matrix onto a target of that size
    // covers more than about one texel, so the draw may leave out the minifying footprint
    // code. False for coloured lists and for lists reaching behind the eye.
    static bool listCoversAtMostOneTexel(const Media::VertexList& list, const Render::RowMatrix& m, float width,
        float height, float imageWidth, float imageHeight);

protected:
    OutputShaderEffect() = default;
    ~OutputShaderEffect() = default;

    // The services drawn with, looked up at the first draw.
    struct Services {
        Media::Direct3DService* d3d = nullptr;
        Shader::SamplerStateList* samplers = nullptr;
        Shader::BlendStateList* blends = nullptr;
        Shader::RasterizerStateList* rasterizers = nullptr;
        Resource::ShaderTables* shaders = nullptr;
    };
    Services& services();

    void uploadObjectConstants(const ObjectConstants& constants);
    void setDrawStates(const void* sampler, bool culling, bool listPresent);
    // The scope's storage buffers bound beside the target for a draw with depth, and unbound.
    void bindDepthBuffers(Media::RenderBuffer& target);
    void unbindScopeBuffers();
    // One light's shadow map: the object's nearest depths from the light, with their squares.
    // Returns the texels of the map the draw may have reached.
    Media::RenderBuffer::Extent drawShadow(const Media::LightSource& light, Render::RenderSection& section, Media::ResourceBuffer& shadowBuffer,
        Media::ResourceBuffer* image, Media::VertexList& list);

private:
    Services held;
};

} // namespace Effect
