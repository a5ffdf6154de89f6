#pragma once
// The drawing state of an object: what the render section carries for the current object
// and what output and control effects report.
#include <cstdint>
#include <memory>

namespace Edit {
class Object;
}
namespace Media {
class RenderBuffer;
class LayerMatrix;
}

namespace Effect {

struct OutputView {
    float x = 0, y = 0, z = 0;
    float rotationX = 0, rotationY = 0, rotationZ = 0;
    float scaleX = 1, scaleY = 1, scaleZ = 1;
    float centreX = 0, centreY = 0, centreZ = 0;
    float opacity = 1;
    float glossiness = 0.7f;
    int32_t blendMode = 0;
    const void* sampler = nullptr;   // the GPU sampler that overrides the drawing's, or none
    bool culling = false;
    int32_t billboard = 0;
    bool fixedSize = false;          // under a camera, drawn at its pixel size at any depth
    Media::RenderBuffer* target = nullptr;
    std::shared_ptr<Edit::Object> camera;
    std::shared_ptr<Edit::Object> group;
    std::shared_ptr<Media::LayerMatrix> layerMatrix;
};

} // namespace Effect
