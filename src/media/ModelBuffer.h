#pragma once
// A 3D model ready to draw: one part per material run of the file, each a flat list of
// triangle vertices with its colour, alpha, texture and scale. Shared by the model cache
// and the model effects; drawing takes each part as one mesh (textured when its texture
// loads, else coloured) through the object's render section.
#include <cstdint>
#include <string>
#include <vector>

namespace Media {

class RenderSectionBase;

struct ModelVertex {
    float x, y, z;
    float u, v;
    float nx, ny, nz;
};

struct ModelPart {
    std::vector<ModelVertex> vertices; // three per triangle
    std::u16string textureFile;        // empty when the part has no usable texture
    float color[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    float scale[3] = {100.0f, 100.0f, 100.0f}; // one model unit is 100 pixels
    int32_t samplerState = 2;                  // linear filtering, wrapped coordinates
};

class ModelBuffer {
public:
    // Draws every part in order through the section's output: a part whose texture the GPU
    // image cache gives is drawn textured, any other in its colour; each with the section's
    // scale times the part's and its opacity times the part's alpha. The section's mesh,
    // sampler, scale and opacity are as before afterwards, also when a draw throws.
    void draw(RenderSectionBase& section) const;

    std::vector<ModelPart> parts; // in the order the file made them
};

} // namespace Media
