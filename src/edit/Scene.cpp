/*
 * Holds a scene's timeline as an array of layers, each with its list of objects, and carries out
 * the edits on both. Placing and unplacing mostly change an object's own layer number and set
 * dirty flags; rebuild() then drops objects that left a layer, sorts the rest by start frame and
 * works out the layer ranges, last layer and last frame. The frame lookups are binary searches
 * over those lists, so they need a rebuild() after edits. An object whose layer is -1 is not
 * placed in the scene, even while a list still names it.
 */
#include "edit/Scene.h"

#include <algorithm>

#include "edit/EffectManager.h"
#include "edit/Group.h"
#include "edit/LayerName.h"
#include "system/Exception.h"
#include "system/SettingService.h"
#include "system/StartupTables.h"
#include "system/Text.h"
#include "system/TranslateService.h"

namespace Edit {

namespace {

// The timeline's last layer (a control object reaches at most 1000 layers below it) and
// the last frame. Indices and frames beyond these come only from broken files; refusing
// them keeps a bad number from allocating layers by the thousand or overflowing frame
// arithmetic. A project reader never pays for more layers than one scene can have.
constexpr int32_t kMaxLayerIndex = 999;
// Stays below the int32_t limit of 2147483647, so about 147 million frames can still be added to a
// valid frame without overflow.
constexpr int32_t kMaxFrame = 2000000000;

// Stands in for any index outside the layers, so getLayerEntry() can return a reference in every
// case. All scenes share this one entry.
Scene::LayerEntry& emptyEntry()
{
    // Built once, thread-safely, on first use; never changed afterwards.
    static Scene::LayerEntry entry = [] {
        Scene::LayerEntry e;
        e.layer = Layer::create(System::StartupTables::emptyLayerEntry.layerIndex);
        e.layer->volume = float(System::StartupTables::emptyLayerEntry.volume);
        return e;
    }();
    return entry;
}

std::u16string translateName(const char16_t* word)
{
    if (!Translate::TranslateService::isActive())
        return word;
    if (auto* translate = Translate::TranslateService::get())
        return translate->translate(Translate::TranslateService::Name, word);
    return word;
}

} // namespace

// --- LayerEntry ---

size_t Scene::LayerEntry::lowerBound(int32_t frame) const
{
    // Index of the first object that ends at or after the frame, or the list's size when there is
    // none. The search needs ends in ascending order, which holds for sorted objects that do not
    // overlap. With objects 0-9 and 10-19, frame 9 gives 0, frame 10 gives 1 and frame 20 gives 2.
    return size_t(std::partition_point(objects.begin(), objects.end(),
                      [frame](const ObjectRef& o) { return o->end < frame; })
        - objects.begin());
}

size_t Scene::LayerEntry::upperBound(int32_t frame) const
{
    // Index of the first object that starts after the frame. The objects touching frames a to b
    // are therefore those from lowerBound(a) up to, but not including, upperBound(b).
    return size_t(std::partition_point(objects.begin(), objects.end(),
                      [frame](const ObjectRef& o) { return o->start <= frame; })
        - objects.begin());
}

ObjectRef Scene::LayerEntry::findObjectAtFrame(int32_t frame) const
{
    const size_t i = lowerBound(frame);
    // In a gap the search lands on the next object, so its start must be checked: with 0-9 and
    // 20-29, frame 15 finds the second object, which starts too late, and the result is empty.
    if (i < objects.size() && objects[i]->start <= frame)
        return objects[i];
    return {};
}

ObjectRef Scene::LayerEntry::findNearestObject(int32_t first, int32_t last) const
{
    // Summed in 64 bits, because two large frame numbers together can exceed int32_t.
    const int64_t middle = (int64_t(first) + last) / 2;
    ObjectRef best;
    int64_t bestDistance = 0;
    for (size_t i = lowerBound(first); i < objects.size() && objects[i]->start <= last; ++i) {
        const auto& o = objects[i];
        // The distance runs from the middle of the range to the object's closer edge. For 0 to 100
        // the middle is 50: an object at 0-30 scores 20, one at 60-90 scores 10 and wins. On a tie
        // the earlier object stays.
        const int64_t d = std::min(std::llabs(o->end - middle), std::llabs(o->start - middle));
        if (!best || d < bestDistance) {
            best = o;
            bestDistance = d;
        }
    }
    return best;
}

void Scene::LayerEntry::removeIf(const std::function<bool(const Object&)>& predicate)
{
    std::erase_if(objects, [&](const ObjectRef& o) { return predicate(*o); });
}

void Scene::LayerEntry::removeObject(const Object* object)
{
    std::erase_if(objects, [object](const ObjectRef& o) { return o.get() == object; });
}

void Scene::LayerEntry::markMoved(const Object& object)
{
    orderDirty = true;
    // Ranges are asked from the effects again only when an object that has one is involved; other
    // moves need just the sort.
    if (object.hasLayerRange)
        rangesDirty = true;
}

void Scene::LayerEntry::markRemoved(const Object& object)
{
    // The object stays in the list until rebuild(), so a loop over the list before then must
    // compare each object's layer with the index.
    removedDirty = true;
    if (object.hasLayerRange)
        rangesDirty = true;
}

// --- Zoom ---

Scene::Zoom& Scene::Zoom::operator=(int32_t v)
{
    const auto& steps = System::StartupTables::frameZoomSteps;
    // Only values in the step table are accepted, anything else becomes 10000. The binary search
    // needs the table in ascending order.
    value = std::binary_search(steps.begin(), steps.end(), v) ? v : 10000;
    return *this;
}

// --- Scene ---

Scene::Scene(int32_t id, int32_t displayOrder) : id(id), displayOrder(displayOrder)
{
    // A scene has at least layer 0 from the start; clearLayers() restores the same state.
    layers.push_back(std::make_unique<LayerEntry>());
    layers.back()->layer = Layer::create(0);
    name = getDefaultName(id);
    if (auto* settings = Setting::SettingService::get()) {
        const auto& edit = settings->edit();
        // Hand-edited defaults of zero would make a scene no project file can hold.
        if (isValidVideo(edit.projectWidth, edit.projectHeight, edit.projectVideoRate, edit.projectVideoScale)) {
            videoRate = edit.projectVideoRate;
            videoScale = edit.projectVideoScale;
            width = edit.projectWidth;
            height = edit.projectHeight;
        }
        if (isValidAudioRate(edit.projectAudioRate))
            audioRate = edit.projectAudioRate;
        tempoBpm = edit.tempoBeatPerMinute;
        tempoBeat = edit.tempoBeatTime;
        tempoOffset = edit.tempoOffsetTime;
        gridX = IntList::fromText(edit.gridX);
        gridY = IntList::fromText(edit.gridY);
        gridWidth = edit.gridWidth;
        gridHeight = edit.gridHeight;
        gridStep = edit.gridStep;
        gridRange = edit.gridRange;
    } else {
        // Without the settings service only the grid lists are filled here; the other members keep
        // their initial values.
        gridX = {16, -16};
        gridY = {16, -16};
    }
}

Scene::~Scene()
{
    // Objects outlive the scene only through other holders; they are no longer placed.
    for (auto& entry : layers)
        for (auto& object : entry->objects)
            object->selected = false;
}

std::u16string Scene::getDefaultName(int32_t id)
{
    if (id == 0)
        return translateName(u"Root");
    return translateName(u"Scene") + System::Utf8ToWide(std::to_string(id));
}

std::u16string getLayerName(const std::u16string& name, int32_t index)
{
    if (!name.empty())
        return name;
    // The shown number counts from 1: index 0 without a name gives "Layer1".
    return translateName(u"Layer") + System::Utf8ToWide(std::to_string(index + 1));
}

void Scene::setName(std::u16string text)
{
    // The name is saved as a single value in the project file, so line breaks are cleaned out
    // before it is stored.
    if (System::IniFile::hasLineBreak(text))
        System::IniFile::cleanLineBreaks(text, "Edit::Scene::setName", "(scene " + std::to_string(id) + ")");
    name = std::move(text);
}

Scene::LayerEntry& Scene::getLayerEntry(int32_t index)
{
    // An index out of range does not grow the scene; call ensureLayer() first when the entry is to
    // be changed.
    if (index < 0 || size_t(index) >= layers.size())
        return emptyEntry();
    return *layers[size_t(index)];
}

void Scene::ensureLayer(int32_t index)
{
    if (index < 0)
        return;
    if (index > kMaxLayerIndex)
        throw System::Exception::make("Edit::Scene::ensureLayer", "invalid layer index.");
    // Fills every index up to the requested one, so there are no gaps: with one layer present,
    // index 3 adds layers 1, 2 and 3.
    while (layers.size() <= size_t(index)) {
        auto entry = std::make_unique<LayerEntry>();
        entry->layer = Layer::create(int32_t(layers.size()));
        layers.push_back(std::move(entry));
    }
}

void Scene::clearLayers()
{
    for (auto& entry : layers)
        for (auto& object : entry->objects)
            object->layer = -1;
    // The objects may live on through other holders, which is why they were marked unplaced first.
    layers.clear();
    selection.clear();
    layers.push_back(std::make_unique<LayerEntry>());
    layers.back()->layer = Layer::create(0);
    rebuild();
}

bool Scene::moveLayer(int32_t from, int32_t to)
{
    if (from == to || from < 0 || to < 0 || size_t(from) >= layers.size() || size_t(to) >= layers.size())
        return false;
    // Moves by swapping neighbours, so the layers in between shift by one and keep their order:
    // moving 1 to 3 turns A B C D into A C D B. Each swap renumbers both layers and their objects,
    // so indices and positions agree after every step.
    const int32_t step = to > from ? 1 : -1;
    for (int32_t i = from; i != to; i += step) {
        const int32_t j = i + step;
        std::swap(layers[size_t(i)], layers[size_t(j)]);
        for (int32_t k : {i, j}) {
            auto& entry = *layers[size_t(k)];
            const int32_t old = entry.layer->index;
            entry.layer->index = k;
            // Objects already taken off this layer keep their -1.
            for (auto& object : entry.objects)
                if (object->layer == old)
                    object->layer = k;
        }
    }
    return true;
}

std::shared_ptr<Layer> Scene::insertLayer(int32_t position, std::shared_ptr<Layer> settings)
{
    // The layer just past the last used one is empty and can be moved into position. With
    // lastLayer 4 and position 2, layer 5 becomes layer 2 and the old 2 to 4 become 3 to 5. If
    // layer 999 is in use, ensureLayer() throws before anything has moved.
    const int32_t spare = lastLayer + 1;
    ensureLayer(spare);
    // moveLayer() also returns false when the position is the spare layer itself or lies outside
    // the layers; the new layer then stays at the spare index.
    const int32_t at = moveLayer(spare, position) ? position : spare;
    auto& entry = *layers[size_t(at)];
    entry.layer = settings ? std::move(settings) : Layer::create(at);
    entry.layer->index = at;
    return entry.layer;
}

std::shared_ptr<Layer> Scene::deleteLayer(int32_t index)
{
    if (index < 0)
        return nullptr;
    ensureLayer(index);
    auto& entry = *layers[size_t(index)];
    for (auto& object : entry.objects) {
        if (object->layer == index)
            object->layer = -1;
        object->selected = false;
    }
    // Relies on the loop above having set -1, and also drops selected objects that were unplaced
    // earlier.
    std::erase_if(selection.objects, [](const ObjectRef& o) { return o->layer == -1; });
    entry.objects.clear();
    entry.ranges.clear();
    entry.orderDirty = entry.removedDirty = entry.rangesDirty = false;
    // A layer past the used ones is already empty: it only gets default settings, so no
    // layer holding objects moves.
    const int32_t at = index <= lastLayer && moveLayer(index, lastLayer) ? lastLayer : index;
    // The emptied layer has gone to the end of the used ones: with lastLayer 4 and index 1, the
    // old layers 2 to 4 are now 1 to 3 and the empty one is 4.
    auto& moved = *layers[size_t(at)];
    // The old settings are out of the scene now; undo knows them by this index.
    moved.layer->index = -1;
    moved.layer = Layer::create(at);
    return moved.layer;
}

// Takes 64-bit values so that a number too large for int32_t can be refused before it is narrowed.
// The end frame belongs to the object, so start equal to end is a valid object of one frame.
void Scene::checkObjectPlace(int64_t layer, int64_t start, int64_t end)
{
    if (layer < 0 || start < 0 || end < start || end > kMaxFrame)
        throw System::Exception::make("Edit::Scene::createObject", "invalid frame number list.");
    if (layer > kMaxLayerIndex)
        throw System::Exception::make("Edit::Scene::ensureLayer", "invalid layer index.");
}

ObjectRef& Scene::createObject(int32_t layer, int32_t start, int32_t end)
{
    // Checked before ensureLayer(), so a bad frame number adds no layers.
    checkObjectPlace(layer, start, end);
    ensureLayer(layer);
    auto& entry = *layers[size_t(layer)];
    entry.orderDirty = true;
    // Set without looking at hasLayerRange, because the object gets its effects only after this
    // call.
    entry.rangesDirty = true;
    auto object = std::make_shared<Object>();
    object->start = start;
    object->end = end;
    object->layer = layer;
    entry.objects.push_back(std::move(object));
    // The reference points into the layer's list: adding another object to the layer or calling
    // rebuild() can invalidate it or make it name a different object.
    return entry.objects.back();
}

ObjectRef& Scene::createObjectWithEffect(std::u16string_view effectName, int32_t layer, int32_t start, int32_t end)
{
    ObjectRef& slot = createObject(layer, start, end);
    // A holder of its own keeps the object alive and reachable for the cleanup below, whatever
    // happens to the list slot.
    ObjectRef object = slot;
    auto& entry = *layers[size_t(layer)];
    try {
        auto& access = Undo::effectAccess();
        auto define = access.findEffect(effectName);
        auto& effect = EffectManager::setEffectByDefine(*object, define);
        access.setItemData(*effect, *access.defaultInstance(define));
        EffectManager::setSectionCount(*effect, object->sectionCount());
    } catch (...) {
        // Removed from the list at once instead of at the next rebuild(), so a failed creation
        // leaves no half-built object. Layers added for it remain.
        entry.removeObject(object.get());
        object->layer = -1;
        throw;
    }
    return entry.objects.back();
}

void Scene::placeObject(const ObjectRef& object, int32_t layer)
{
    if (layer < 0)
        throw System::Exception::make("Edit::Scene::placeObject", "invalid layer index.");
    ensureLayer(layer);
    // Must come before the new number is stored, since the old one names the layer to mark. When
    // both are the same layer, this mark also leads to the check below that prevents a second
    // listing.
    if (object->layer != -1)
        getLayerEntry(object->layer).markRemoved(*object);
    object->layer = layer;
    auto& entry = *layers[size_t(layer)];
    entry.markMoved(*object);
    // An object taken off this layer earlier in the same transaction is still listed.
    if (entry.removedDirty && std::any_of(entry.objects.begin(), entry.objects.end(),
                                  [&](const ObjectRef& o) { return o == object; }))
        return;
    // Appended regardless of its start frame; markMoved() has already requested the sort.
    entry.objects.push_back(object);
}

void Scene::unplaceObject(Object& object)
{
    if (object.layer == -1)
        return;
    getLayerEntry(object.layer).markRemoved(object);
    object.layer = -1;
}

void Scene::rebuild()
{
    lastLayer = 0;
    lastFrame = 0;
    for (size_t i = 0; i < layers.size(); ++i) {
        auto& entry = *layers[i];
        const int32_t index = int32_t(i);
        // Removal comes first, so that the sort and the ranges see only objects still on this
        // layer.
        if (entry.removedDirty) {
            entry.removeIf([index](const Object& o) { return o.layer != index; });
            entry.removedDirty = false;
        }
        if (entry.orderDirty) {
            std::sort(entry.objects.begin(), entry.objects.end(),
                [](const ObjectRef& a, const ObjectRef& b) { return a->start < b->start; });
            entry.orderDirty = false;
        }
        if (entry.rangesDirty) {
            entry.ranges.clear();
            auto& access = Undo::effectAccess();
            for (const auto& o : entry.objects) {
                if (!o->hasLayerRange || o->effects.empty())
                    continue;
                int32_t span = 0;
                access.getLayerRange(*o->effects.front(), span);
                // A span of 0 means no limit: 1000000 reaches past the last possible layer, 999.
                // The ranges take over the start order of the objects, which forEachLayerRange()
                // needs for its search.
                entry.ranges.push_back({o->start, o->end, span == 0 ? 1000000 : span});
            }
            entry.rangesDirty = false;
        }
        if (!entry.objects.empty()) {
            // Without overlaps the last object by start also has the latest end. Layers are
            // visited in ascending order, so lastLayer ends up as the deepest one with objects;
            // both values stay 0 in an empty scene.
            lastFrame = std::max(lastFrame, entry.objects.back()->end);
            lastLayer = index;
        }
    }
}

void Scene::forEachLayerRange(int32_t layer, int32_t first, int32_t last,
    const std::function<void(int32_t start, int32_t end, bool endsHere)>& callback)
{
    // Only layers above the given one can reach it. For layer 5, a range on layer 2 with span 3
    // reaches exactly 5 and is reported with endsHere true, span 4 passes it and gives false, and
    // span 2 stops at 4 and is skipped.
    for (int32_t i = 0; i < layer && size_t(i) < layers.size(); ++i) {
        const auto& ranges = layers[size_t(i)]->ranges;
        auto it = std::partition_point(ranges.begin(), ranges.end(), [first](const LayerRange& r) { return r.end < first; });
        for (; it != ranges.end() && it->start <= last; ++it) {
            const int64_t reach = int64_t(i) + it->span;
            if (reach >= layer)
                callback(it->start, it->end, reach == layer);
        }
    }
}

// The scene keeps its own id, name and display order, and the copied objects are added to those it
// already holds.
void Scene::copyFrom(const Scene& other)
{
    videoRate = other.videoRate;
    videoScale = other.videoScale;
    width = other.width;
    height = other.height;
    audioRate = other.audioRate;
    cursorFrame = other.cursorFrame;
    currentLayer = other.currentLayer;
    playing = other.playing.load();
    playFrame = other.playFrame.load();
    rangeStart = other.rangeStart;
    rangeEnd = other.rangeEnd;
    rangeAnchorFrame = other.rangeAnchorFrame;
    tempoBpm = other.tempoBpm;
    tempoBeat = other.tempoBeat;
    tempoOffset = other.tempoOffset;
    gridX = other.gridX;
    gridY = other.gridY;
    gridWidth = other.gridWidth;
    gridHeight = other.gridHeight;
    gridStep = other.gridStep;
    gridRange = other.gridRange;
    displayCamera = other.displayCamera;
    displayFrame = other.displayFrame;
    displayFrameOffset = other.displayFrameOffset;
    displayLayer = other.displayLayer;
    displayZoom = int32_t(other.displayZoom);
    focusObject.reset();
    selection.clear();
    GroupIndexMap groups;
    for (const auto& entry : other.layers) {
        for (const auto& source : entry->objects) {
            // Skips objects that were unplaced but still wait in the list for a rebuild().
            if (source->layer < 0)
                continue;
            auto object = createObject(source->layer, source->start, source->end);
            source->copyTo(*object);
            // The copy must not join the source's group. The map gives one new group for each
            // source group, so objects grouped there are grouped here among themselves.
            object->group.reset();
            if (source->group)
                Group::joinGroup(*object, groups.groupOf(groups.indexOf(source->group.get())));
        }
    }
    rebuild();
}

} // namespace Edit
