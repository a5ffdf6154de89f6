#pragma once
// The masks a wipe reveals one picture through: built-in wipes (shapes grown from the
// centre, a clock hand, horizontal and vertical cuts) and the PNG images of the transition
// folder. A mask is a GPU image whose alpha grows with the progress from 0 to 1.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "resource/PathData.h"

namespace Resource {

// The clipping and blurring effects the wipes borrow, given by the effect framework when
// it registers its default effects. Unset, the wipes that need them fail as a missing
// default effect does.
struct TransitionEffects {
    // Fan clip: base angle, range angle (degrees), centre offset x, y, blur.
    std::function<void(Media::ResourceBuffer&, float, float, float, float, int)> angleClip;
    // Line clip: angle (degrees), centre offset x, y, blur.
    std::function<void(Media::ResourceBuffer&, float, float, float, int)> lineClip;
    // Blur of the given size; returns the blurred image.
    std::function<Media::ResourceBufferPtr(Media::ResourceBufferPtr, int)> blur;
    // The decoded picture of an image entry's file from the image cache, or none; unset, the
    // file is decoded from the disk on every call.
    std::function<std::shared_ptr<Media::ImageBuffer>(const std::u16string&)> image;
};

class TransitionEntry {
public:
    enum Kind { kShape = 0, kClock = 1, kHorizontal = 2, kVertical = 3 };

    std::u16string name;
    const PathData* outline = nullptr;   // null for an image entry
    float scale = 1.0f;
    std::u16string file;
    int32_t kind = kShape;

    // The mask in the service's pixel format, or null for an empty size or an image that
    // cannot be loaded (image entries come from the image cache and are drawn with the
    // resource service's shaders).
    Media::ResourceBufferPtr createImage(uint32_t width, uint32_t height, float progress, int blur,
        bool keepAspect) const;
};

class TransitionList {
public:
    // The built-in wipes, then every "*.png" directly in the folder, sorted by path.
    explicit TransitionList(const std::u16string& transitionFolder = u"%Transition%");

    const std::vector<TransitionEntry>& entries() const { return list; }
    std::vector<std::u16string> names() const;
    int findIndex(const std::u16string& name) const;

    static void setEffects(TransitionEffects effects);
    // Changes some of them (each effect kind installs its own when it registers).
    static void updateEffects(const std::function<void(TransitionEffects&)>& change);
    static TransitionEffects effects();

private:
    std::vector<TransitionEntry> list;
};

} // namespace Resource
