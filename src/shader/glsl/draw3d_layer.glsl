// Drawing with depth and a separate layer of translucent surfaces (3D sets 1 and 2).
// Larger depth values lie in front. Opaque fragments write the depth buffer and the
// colour; translucent ones are gathered into the transparent layer (brought in later by
// the transparency pass) and write no colour; fragments close behind the stored depth
// are faded by their coverage instead; each marks its 16 x 16 tile of the frame, the only
// tiles the layer's lighting and closing passes cover. Define WITH_NORMALS to also write
// the normal buffers read by the lighting pass.
#include "fetch.glsl"
#include "blend_mode.glsl"
#include "draw_flags.glsl"
// A shader with constants of its own (the camera guide lines) defines LAYER_OWN_CONSTANTS
// and its own blend.
#ifndef LAYER_OWN_CONSTANTS
#include "draw3d_constant.glsl"
#endif

layout(binding = 1) uniform texture2D frameBuffer;
layout(binding = 49, r32f) uniform image2D depthBuffer;
layout(binding = 50, rgba16f) uniform image2D transparentBuffer;
layout(binding = 51, r32f) uniform image2D transparentDepthBuffer;
#ifdef WITH_NORMALS
layout(binding = 52, rgba16f) uniform image2D normalBuffer;
layout(binding = 53, rgba16f) uniform image2D normalTransparentBuffer;
#endif
layout(binding = 54, r32f) uniform writeonly image2D translucentTiles;
layout(location = 0) out vec4 target;

// S the source colour, k its opacity, normal (normal, shine) for WITH_NORMALS.
void drawLayered(vec4 S, float k, vec4 normal)
{
#ifdef WITH_NORMALS
    // A back face is lit from the side it shows, in the translucent layer as in the opaque one.
    if (!gl_FrontFacing)
        normal.xyz = -normal.xyz;
#endif
    const ivec2 p = pixelPosition();
    const float z = gl_FragCoord.z;
    const float d = imageLoad(depthBuffer, p).r;
    float coverage = 1.0;
    if (d > 0.0) {
        const float x = 51.2 * (z - d) + 0.5 * d * z;
        if (x <= 0.0)
            discard;
        coverage = x / (d * z);
    }
    const float transparentDepth = imageLoad(transparentDepthBuffer, p).r;
    const vec4 transparent = imageLoad(transparentBuffer, p);

    vec4 c;
    if (kPlainBlend || blend == 0) {
        c = k * S;
    } else {
        if (S.a < 0.001)
            discard;
        vec4 D = loadTexel(frameBuffer, p);
        if (transparentDepth < d)
            D = transparent * (1.0 - D.a) + D;
        c = composeBlendMode(blend, S, D, k);
    }

    if (coverage < 1.0) {
        target = coverage * c;
        return;
    }
    if (c.a < 0.99) {
        if (c.a < 0.001)
            discard;
        if (z >= transparentDepth) {
            imageStore(transparentDepthBuffer, p, vec4(z));
            imageStore(transparentBuffer, p, transparent * (1.0 - c.a) + c);
#ifdef WITH_NORMALS
            if (c.a >= (1.0 - c.a) * transparent.a)
                imageStore(normalTransparentBuffer, p, normal);
#endif
        } else {
            imageStore(transparentBuffer, p, c * (1.0 - transparent.a) + transparent);
#ifdef WITH_NORMALS
            if (transparent.a < (1.0 - transparent.a) * c.a)
                imageStore(normalTransparentBuffer, p, normal);
#endif
        }
        imageStore(translucentTiles, p >> 4, vec4(1.0));
        // The stores above stay; only the colour output is dropped.
        discard;
    }
    if (transparentDepth < z) {
        imageStore(transparentDepthBuffer, p, vec4(z));
        // An empty layer holds no normal either (a translucent store always leaves some
        // alpha), so only a layer with something in it needs emptying.
        if (any(notEqual(transparent, vec4(0.0)))) {
            imageStore(transparentBuffer, p, vec4(0.0));
#ifdef WITH_NORMALS
            imageStore(normalTransparentBuffer, p, vec4(0.0, 0.0, 0.0, -1.0));
#endif
        }
    }
    imageStore(depthBuffer, p, vec4(z));
#ifdef WITH_NORMALS
    imageStore(normalBuffer, p, normal);
#endif
    target = c;
}
