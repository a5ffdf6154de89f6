#pragma once
// One timeline: numbered layers with their objects sorted by start frame, the video and
// audio settings, the display and grid state, the selection and the scene's own undo
// history. Lists are re-sorted lazily: operations mark a layer dirty and rebuild() runs
// when the edit transaction ends.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "edit/Layer.h"
#include "edit/Object.h"
#include "undo/UndoItem.h"

namespace Edit {

class Scene {
public:
    struct LayerRange {
        int32_t start;
        int32_t end;
        int32_t span;
    };

    struct LayerEntry {
        std::vector<ObjectRef> objects;
        bool orderDirty = false;
        bool removedDirty = false;
        bool rangesDirty = false;
        std::shared_ptr<Layer> layer;
        std::vector<LayerRange> ranges;

        // Lookups over objects ordered by start.
        size_t lowerBound(int32_t frame) const; // first object whose end >= frame
        size_t upperBound(int32_t frame) const; // first object whose start > frame
        ObjectRef findObjectAtFrame(int32_t frame) const;
        ObjectRef findNearestObject(int32_t first, int32_t last) const;
        void removeIf(const std::function<bool(const Object&)>& predicate);
        void removeObject(const Object* object);
        // Marks the order (and the ranges of a layer-range object) for the next rebuild.
        void markMoved(const Object& object);
        void markRemoved(const Object& object);
    };

    struct Selection {
        std::vector<ObjectRef> objects;
        Object* reselected = nullptr;
        bool hasLayerRangeObject = false;
        int32_t maxLayer = 0;

        void add(const ObjectRef& object, Scene& scene);
        bool addWithGroup(const ObjectRef& object, Scene& scene);
        void clear();
        std::vector<Undo::EffectRef> findSameEffects(Scene& scene, const Object& object,
            const Effect::EffectBase* effect) const;
        std::vector<std::pair<ObjectRef, Undo::EffectRef>> findSameEffectEntries(Scene& scene,
            const Object& object, const Effect::EffectBase* effect) const;
    };

    // The zoom accepts only the timeline's zoom steps; anything else becomes 10000.
    class Zoom {
    public:
        Zoom& operator=(int32_t value);
        operator int32_t() const { return value; }
    private:
        int32_t value = 10000;
    };

    using Camera = std::array<float, 14>;
    static constexpr Camera kDefaultCamera{0, 0, -1024, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1024};

    Scene(int32_t id, int32_t displayOrder);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    int32_t lastLayer = 0;
    int32_t lastFrame = 0;
    std::vector<std::unique_ptr<LayerEntry>> layers;
    Undo::UndoHistory undoHistory;
    std::u16string name;
    int32_t id = 0;
    int32_t videoRate = 30;
    int32_t videoScale = 1;
    int32_t width = 1920;
    int32_t height = 1080;
    int32_t audioRate = 44100;
    int32_t cursorFrame = 0;
    int32_t currentLayer = 0;
    // Written by the player on the main thread, read by the render and cache threads.
    std::atomic<bool> playing{false};
    std::atomic<int32_t> playFrame{0};
    ObjectRef focusObject;
    int32_t rangeStart = -1;
    int32_t rangeEnd = -1;
    int32_t rangeAnchorFrame = 0;
    float tempoBpm = 120.0f;
    int32_t tempoBeat = 4;
    float tempoOffset = 0.0f;
    std::vector<int32_t> gridX;
    std::vector<int32_t> gridY;
    int32_t gridWidth = 200;
    int32_t gridHeight = 200;
    float gridStep = 200.0f;
    float gridRange = 10000.0f;
    Camera displayCamera = kDefaultCamera;
    int32_t displayFrame = 0;
    int32_t displayFrameOffset = 0;
    int32_t displayLayer = 0;
    Zoom displayZoom;
    Selection selection;
    int32_t displayOrder = 0;

    static std::u16string getDefaultName(int32_t id);
    // Names come from dialogs, file names and files; each is kept as one line (a line break
    // becomes a space, with a warning) so that it can always be saved.
    void setName(std::u16string text);

    LayerEntry& getLayerEntry(int32_t index);
    void ensureLayer(int32_t index);
    void clearLayers();
    std::shared_ptr<Layer> insertLayer(int32_t position, std::shared_ptr<Layer> settings);
    std::shared_ptr<Layer> deleteLayer(int32_t index);
    bool moveLayer(int32_t from, int32_t to);

    ObjectRef& createObject(int32_t layer, int32_t start, int32_t end);
    // Throws what createObject throws for a place no object can have (a layer or frames
    // outside the scene's range); the wide numbers let callers check sums before they wrap.
    static void checkObjectPlace(int64_t layer, int64_t start, int64_t end);
    ObjectRef& createObjectWithEffect(std::u16string_view effectName, int32_t layer, int32_t start, int32_t end);
    void placeObject(const ObjectRef& object, int32_t layer);
    // Takes an object off its layer (index -1); the next rebuild drops it from the list.
    void unplaceObject(Object& object);

    void setObjectLength(Object& object, int32_t length, bool keepEnd);
    void resizeObject(Object& object, int32_t length);
    void resizeSection(Object& object, int32_t section, int32_t length);

    void rebuild();
    void forEachLayerRange(int32_t layer, int32_t first, int32_t last,
        const std::function<void(int32_t start, int32_t end, bool endsHere)>& callback);
    void copyFrom(const Scene& other);

    // The scene section's keys.
    void save(System::IniFile::Save& writer, int32_t sceneId) const;
    void load(const System::IniFile::SectionRef& section);
    static std::u16string formatDisplayCamera(const Camera& camera);
    static void parseDisplayCamera(Camera& camera, std::u16string_view text);

    // The scene information the scene list shows in its tooltip.
    std::u16string infoText() const;
    // Shows that text in the program's tooltip below the mouse pointer.
    static void showInfo(const Scene& scene);

    // Every frame computation divides by the rate and scale, and a picture needs a size:
    // a scene holds only positive values, so that every project written reads back.
    // Sizes up to what the scene dialog offers (and a GPU image holds); a larger one from a
    // file would cost memory and time without bound.
    static constexpr int32_t kMaxSide = 16384;
    static constexpr int32_t kMaxAudioRate = 3072000;
    static bool isValidVideo(int32_t width, int32_t height, int32_t rate, int32_t scale)
    {
        return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && rate > 0 && scale > 0;
    }
    static bool isValidAudioRate(int32_t rate) { return rate > 0 && rate <= kMaxAudioRate; }

    // The frame rate as a number.
    double frameRate() const { return videoScale ? double(videoRate) / double(videoScale) : 0.0; }

private:
    // The next object of the layer after an object (lowerBound (end + 1)), or null.
    Object* nextOnLayer(const Object& object);
    void markResized(const Object& object);
};

using SceneRef = std::shared_ptr<Scene>;

// Integer lists such as "16,-16".
namespace IntList {
std::vector<int32_t> fromText(std::u16string_view text);
std::string toText(const std::vector<int32_t>& values);
} // namespace IntList

// The elements of a list for which the predicate holds, in order.
template <class T, class Pred>
std::vector<std::shared_ptr<T>> filterObjects(const std::vector<std::shared_ptr<T>>& list, Pred pred)
{
    std::vector<std::shared_ptr<T>> out;
    for (const auto& p : list)
        if (pred(p))
            out.push_back(p);
    return out;
}

// The index of the first element for which the predicate holds, -1 when none.
template <class T, class Pred>
int32_t indexOf(const std::vector<T>& list, Pred pred)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (pred(list[i]))
            return int32_t(i);
    return -1;
}

} // namespace Edit
