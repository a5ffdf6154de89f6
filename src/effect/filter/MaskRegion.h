#pragma once
// The region parameters that the mask filter and the partial filter share: where the mask
// sits, how it is turned, sized and softened, which mask it is, and whether a scene mask
// is stretched to the object's length and the mask inverted; and the steps that make the
// mask from them.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/ItemTable.h"
#include "media/ResourceBuffer.h"

namespace Render {
class RenderSection;
}

namespace Effect {
class EffectItemMaskSelect;
}

namespace Effect::MaskRegion {

// The table rows, in order; positionStep is the step of X and Y (the mask filter places it
// finer than the partial filter).
std::vector<ItemDecl> itemRows(double positionStep);
enum Item { kX, kY, kGroup, kAngle, kSize, kAspect, kBlur, kMask, kSceneLength, kInvert };

// The region's values at the section's frame.
struct Values {
    float x = 0, y = 0;
    float angleS = 0, angleC = 1; // sin and cos of 回転, turning clockwise on screen
    int32_t size = 0;            // サイズ rounded: the side the mask is made at
    double aspect = 0;           // 縦横比 / 100
    int32_t blur = 0;
    bool invert = false;
    // A size below 1, or an aspect that squeezes the mask to nothing.
    bool empty() const { return size < 1 || aspect <= -1 || aspect >= 1; }
};
Values read(const ItemTable& table, const Render::RenderSection& section);
// The same without the invert check, for tables that share only the rows up to ぼかし.
Values readPlacement(const ItemTable& table, const Render::RenderSection& section);

// Asks the caches for the selected mask ahead of the frame; a scene mask is rendered only
// when asked for here, before the object's task runs.
void prepare(const EffectItemMaskSelect& item, const Render::RenderSection& section);

// The mask made for the values and its displayed size (its longer side at size pixels,
// grown by the blur's margin and squeezed by the aspect); no image when the selection
// gives none (a file that cannot be read, a scene that is gone).
struct Mask {
    std::shared_ptr<Media::ResourceBuffer> image;
    float width = 0;
    float height = 0;
};

// The figure masks of the last frames, drawn and blurred once while their figure, size, blur
// and scene size stay: drawing a figure on the processor and blurring it costs many times the
// pass that uses it. A few entries and a byte limit bound it; the oldest goes first, and a
// mask over the limit is made afresh each time. Kept with a kind's shaders, it goes with
// them before the device does. The masks it hands out are shared: only read them.
class FigureCache {
public:
    static constexpr size_t kEntries = 4;
    static constexpr uint64_t kBytes = 64ull << 20;

    struct Key {
        int32_t figure = -1;
        int32_t size = 0;
        int32_t blur = 0;
        int32_t sceneWidth = 0;
        int32_t sceneHeight = 0;
        std::u16string file; // an SVG figure's file, and when it was written
        int64_t written = 0;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        std::shared_ptr<Media::ResourceBuffer> image;
        float scale = 1; // displayed size per pixel of the unblurred figure
    };

    // The entry of the key, made by make (and kept when it fits) when it is not here.
    template <class Make>
    Entry get(const Key& key, Make&& make)
    {
        {
            std::lock_guard guard(lock);
            for (size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].key == key) {
                    Entry found = entries[i];
                    entries.erase(entries.begin() + ptrdiff_t(i));
                    entries.insert(entries.begin(), found);
                    return found;
                }
            }
        }
        Entry made = make();
        made.key = key;
        if (made.image)
            keep(made);
        return made;
    }
    size_t size() const
    {
        std::lock_guard guard(lock);
        return entries.size();
    }

private:
    void keep(const Entry& entry);

    mutable std::mutex lock;
    std::vector<Entry> entries; // newest first
};

// A figure mask comes from figures when one is given.
Mask make(const EffectItemMaskSelect& item, const Values& values, Render::RenderSection& section,
    FigureCache* figures = nullptr);

// The constants of a mask pass: the target pixel plus offset is the point relative to the
// mask's middle.
struct Placement {
    float offset[2];
    float inverseMaskSize[2];
    float angleS;
    float angleC;
};
Placement place(const Values& values, float targetWidth, float targetHeight, float maskWidth, float maskHeight);

} // namespace Effect::MaskRegion
