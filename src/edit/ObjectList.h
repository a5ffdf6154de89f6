#pragma once
// Lists of detached object copies (the object clipboard, duplicates, several-object
// aliases), their bounds and their placement into the current scene without collisions;
// and the command range every object command acts on.
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "edit/Scene.h"

namespace Edit {

class EditService;

struct ObjectBounds {
    int32_t minLayer = 0;
    int32_t maxLayer = 0;
    int32_t minFrame = 0;
    int32_t maxFrame = 0;
    std::unordered_map<int32_t, std::pair<int32_t, int32_t>> layers; // layer -> {first start, last end}

    static void compute(ObjectBounds& bounds, const std::vector<ObjectRef>& objects);
};

class ObjectList {
public:
    explicit ObjectList(EditService& service) : service(service) {}

    std::vector<ObjectRef> objects;
    ObjectBounds bounds;

    void pushCopy(const Object& object);
    void clear() { objects.clear(); }
    bool empty() const { return objects.empty(); }
    // Places the list with its lowest layer on `layer` and its first frame at `frame` or
    // the first later frame where it collides with nothing.
    void paste(int32_t layer, int32_t frame, bool focusFirst);
    // All or nothing: a set with an object beyond the scene's layers or frames there throws
    // before anything is placed.
    void placeAt(int32_t layerOffset, int64_t frameOffset, bool focusFirst);
    // False (and the offset grown by one) when a layer of the list collides there.
    bool fitsAt(int32_t frameOffset, int32_t& layerOffset);

private:
    // The object of a scene layer that collides with [first, last], or null.
    static Object* collision(Scene& scene, int32_t layer, int64_t first, int64_t last);
    EditService& service;
};

namespace ObjectRange {
// The selection when it holds anything, else the placed focus object, else nothing.
std::vector<ObjectRef> get(Scene& scene);
bool anyOf(Scene& scene, const std::function<bool(const Object&)>& predicate);
} // namespace ObjectRange

} // namespace Edit
