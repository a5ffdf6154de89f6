/*
 * Runs scripts as effects. The script's text and declarations sit in a resource that several
 * effects can share, while the parameter items belong to each effect; a clone starts with the name
 * alone and gets both through shareResource. At render time the four kinds differ in the picture
 * they hand to runScript and in what they do with it afterwards, and runScript passes it to the
 * engine bound by setEngine. Anchor drags turn a handle's movement back into track values or the
 * text of a table item.
 */
#include "effect/ScriptEffect.h"

#include <charconv>
#include <cstdlib>

#include "anchor/AnchorControl.h"
#include "edit/Object.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemString.h"
#include "effect/InfoToolTip.h"
#include "media/ResourceBuffer.h"
#include "media/ShaderBase.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Effect {

namespace {

ScriptEffect::Engine& engineHook()
{
    static ScriptEffect::Engine e;
    return e;
}

} // namespace

void ScriptEffect::setEngine(Engine e) { engineHook() = std::move(e); }
const ScriptEffect::Engine& ScriptEffect::engine() { return engineHook(); }

ScriptEffect::ScriptEffect(std::u16string scriptName, uint8_t type, uint8_t media, uint8_t objectKind,
    const char16_t* category)
    : EffectBase(nullptr, type, media, objectKind, category), ownName(std::move(scriptName))
{
    // name points into ownName's buffer, which does not exist yet when the base is built; hence
    // the nullptr above. Changing ownName later would leave name dangling.
    name = ownName.c_str();
}

ScriptEffect::~ScriptEffect() = default;

void ScriptEffect::createCommonResource()
{
    resource = std::make_shared<CommonResource>();
}

void ScriptEffect::addScriptItem(std::string key, std::unique_ptr<EffectItem> item)
{
    EffectItem* raw = item.get();
    owned.push_back(std::move(item));
    items.push_back(raw);
    // A repeated key stays bound to its first item; the later one is still the item of its
    // own line (shown and saved), only not reachable by the key.
    if (!findScriptItem(key))
        byKey.emplace_back(std::move(key), raw);
}

void ScriptEffect::shareResource(const EffectBase& other)
{
    // The resource is shared but the items are cloned, so values stay separate per effect. Items
    // are added to those already present, so this belongs on a fresh clone; a second call would
    // add them again.
    const auto* source = dynamic_cast<const ScriptEffect*>(&other);
    if (!source || !source->resource)
        return;
    resource = source->resource;
    for (size_t i = 0; i < resource->declarations.size() && i < resource->declared.size(); ++i)
        addScriptItem(resource->declarations[i].first, resource->declared[i]->clone());
}

EffectItem* ScriptEffect::findScriptItem(std::string_view key) const
{
    for (const auto& [k, item] : byKey)
        if (k == key)
            return item;
    return nullptr;
}

EffectItemNumber* ScriptEffect::getTrackItem(int index) const
{
    EffectItem* item = findScriptItem("track" + std::to_string(index));
    if (!item || item->kind != kItemNumber)
        return nullptr;
    auto* number = dynamic_cast<EffectItemNumber*>(item);
    if (!number)
        throw System::Exception::make("Effect::EffectItem::to", "invalid effect item type.");
    return number;
}

// The result is flat, anchor by anchor: three anchors with two tracks give x0, y0, x1, y1, x2, y2.
// Undeclared tracks keep their place, so value j of anchor i is at i * count + j.
std::vector<float> ScriptEffect::getTrackAnchorValues(const ObjectFrame& frame, int count, int anchors) const
{
    std::vector<float> values;
    const int32_t middles = int32_t(frame.middles.size());
    for (int i = 0; i < anchors; ++i)
        for (int j = 0; j < count; ++j) {
            const EffectItemNumber* track = getTrackItem(j);
            // A track the script did not declare reads 0.
            if (!track || track->values.empty()) {
                values.push_back(0);
                continue;
            }
            const auto& v = track->values;
            const int32_t c = int32_t(v.size());
            double value;
            // Anchor 0 is the start, the next ones are the middle points, and those beyond read
            // the last value. With two middle points and four values, anchors 0 to 3 read v[0] to
            // v[3]. With just two values, anchors 1 and 2 have none of their own and are evaluated
            // at the frames of the middle points.
            if (c < 2 || i == 0)
                value = double(v[0]) / track->denominator;
            else if (i > middles)
                value = double(v.back()) / track->denominator;
            else if (c == middles + 2)
                value = double(v[i]) / track->denominator;
            else
                value = track->getValueAtFrame(frame, frame.start + frame.middles[i - 1]);
            values.push_back(float(value));
        }
    return values;
}

namespace {

EffectItemString* tableItem(const ScriptEffect& effect, std::string_view key)
{
    EffectItem* item = effect.findScriptItem(key);
    // Tried only when the plain key is absent; a plain key bound to another kind of item gives
    // null without this fallback.
    if (!item)
        item = effect.findScriptItem("@local " + std::string(key));
    if (!item || item->kind != kItemScriptTable)
        return nullptr;
    return dynamic_cast<EffectItemString*>(item);
}

} // namespace

std::vector<float> ScriptEffect::getItemValues(std::string_view key) const
{
    std::vector<float> values;
    const EffectItemString* item = tableItem(*this, key);
    if (!item)
        return values;
    for (const std::string& part : System::splitText(System::WideToUtf8(item->text), ',')) {
        const char* text = part.c_str();
        char* end = nullptr;
        const float value = std::strtof(text, &end);
        // When strtof reads nothing, end stays at the start and the list ends: 1,2,x,4 gives 1 and
        // 2. A part such as 3px still counts as 3.
        if (end == text)
            break;
        values.push_back(value);
    }
    return values;
}

void ScriptEffect::setItemValues(std::string_view key, const std::vector<float>& values)
{
    EffectItemString* item = tableItem(*this, key);
    if (!item)
        return;
    std::u16string text;
    // Two decimals are kept, so 12.3456 is stored as 12.35, and the next drag step starts from the
    // rounded value.
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? u"," : u"") + System::formatText("%1.2f", double(values[i]));
    item->text = text;
}

bool ScriptEffect::anchorEvent(Anchor::AnchorEvent& event)
{
    if (event.event != Anchor::AnchorEvent::kDrag || !event.control || !event.object)
        return false;
    // The handle follows the cursor at its own depth; the values move by the same amount.
    const Anchor::Vector4 moved = event.control->moveInScreen(event, event.position, event.transform, event.x, event.y);
    const float w = moved[3] != 0 ? moved[3] : 1.0f;
    const Anchor::Vector4 now{moved[0] / w, moved[1] / w, moved[2] / w, 1};
    AnchorDrag drag;
    drag.target = event.name;
    drag.index = int32_t(event.tag);
    drag.valueCount = int32_t(event.payloadC.value);
    drag.twoDimensional = (event.flags & kAnchorXY) != 0;
    drag.threeDimensional = (event.flags & kAnchorXYZ) != 0;
    // Only the step since the last event is passed on. A handle at x = 10 dragged to 14 and then
    // to 15 gives 4 and then 1, which is why lastPosition is moved on after dragAnchor.
    drag.dx = now[0] - event.lastPosition[0];
    drag.dy = now[1] - event.lastPosition[1];
    drag.dz = now[2] - event.lastPosition[2];
    drag.section = {event.sectionCode, event.object->sectionCount()};
    dragAnchor(drag);
    event.lastPosition = now;
    return true;
}

void ScriptEffect::dragAnchor(const AnchorDrag& drag)
{
    const float moves[3] = {drag.dx, drag.dy, drag.dz};
    if (drag.target == "track") {
        auto add = [&](int tracks) {
            for (int j = 0; j < tracks; ++j)
                if (EffectItemNumber* track = getTrackItem(j))
                    track->addValue(drag.section, moves[j]);
        };
        if (drag.twoDimensional)
            add(2);
        if (drag.threeDimensional)
            add(3);
        return;
    }
    std::vector<float> values = getItemValues(drag.target);
    // Brought to the size the drag asks for: the text 5 with a count of 4 becomes 5, 0, 0, 0, and
    // values beyond the count are dropped.
    values.resize(size_t(std::max(drag.valueCount, 0)), 0.0f);
    auto add = [&](int dimensions) {
        // Point 1 in two dimensions starts at 1 * 2 = 2 and moves values 2 and 3. A negative index
        // or a point past the end is refused, and the item's text then stays as it was.
        const size_t first = size_t(drag.index) * size_t(dimensions);
        if (drag.index < 0 || values.size() < first + size_t(dimensions))
            return false;
        for (int d = 0; d < dimensions; ++d)
            values[first + size_t(d)] += moves[d];
        return true;
    };
    if (drag.twoDimensional && !add(2))
        return;
    if (drag.threeDimensional && !add(3))
        return;
    setItemValues(drag.target, values);
}

void ScriptEffect::setScript(ScriptEntry entry, std::u16string folder, std::u16string* label,
    const std::optional<std::string>& engineKey)
{
    if (!resource)
        createCommonResource();
    resource->name = std::move(entry.name);
    resource->text = std::move(entry.text);
    resource->folder = std::move(folder);
    makeScriptParams(label, engineKey);
}

void ScriptEffect::reloadScript(const ScriptEntry& entry)
{
    if (!resource)
        return;
    // Name, folder and the items with their values stay. Text and shaders belong to the resource,
    // so the change reaches all effects that share it.
    resource->text = entry.text;
    resource->dropShaders();
}

bool ScriptEffect::runScript(Render::RenderSection& section, std::unique_ptr<Media::ResourceBuffer>& image,
    const char* place)
{
    return !resource
        || runSource(*this, *resource, resource->trusted ? ScriptOrigin::kTrustedFile : ScriptOrigin::kProject,
            section, image, place);
}

bool ScriptEffect::runSource(EffectBase& effect, const ScriptSource& source, ScriptOrigin origin,
    Render::RenderSection& section, std::unique_ptr<Media::ResourceBuffer>& image, const char* place)
{
    if (!engine().run)
        return true;
    // A failing script costs its own effect only: the frame goes on.
    try {
        // The engine works on image directly, so after an exception it may be half done; the false
        // result lets the caller decide whether to keep it.
        engine().run(effect, source, origin, section, image);
        return true;
    } catch (const std::exception& e) {
        System::Log::warn(place, "script exception: %s", e.what());
        return false;
    }
}

EffectItem* firstFileItem(const EffectBase& effect)
{
    // The first file item decides alone: without a path the result is null, even if a later item
    // has one. setFileRequest relies on this when it dereferences the path.
    for (EffectItem* item : effect.items)
        if (item->kind == kItemFile)
            return item->getFilePath() ? item : nullptr;
    return nullptr;
}

// The kinds.

namespace {

bool setFileRequest(EffectBase& effect, const EffectRequest& request)
{
    EffectItem* file = firstFileItem(effect);
    if (!file)
        return false;
    if (request.code == EffectRequest::kSetFile && request.argument) {
        // Nothing checks the argument's type, so the sender must pass the address of a
        // std::u16string with this code.
        file->setFilePath(*reinterpret_cast<const std::u16string*>(request.argument));
        return true;
    }
    if (request.code != EffectRequest::kMediaInformation)
        return false;
    // A script's file has no media information to read: its path tells which it is.
    InfoToolTip::showPath(*file->getFilePath());
    return true;
}

} // namespace

ScriptInput::ScriptInput(std::u16string name)
    : ScriptEffect(std::move(name), kInput, kVideo, 1, u"カスタムオブジェクト")
{
}

std::shared_ptr<EffectBase> ScriptInput::clone() const { return std::make_shared<ScriptInput>(ownName); }

void ScriptInput::inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section)
{
    out.reset();
    // A script that fails halfway gives no picture, whatever it had built before failing.
    if (!runScript(section, out, "Effect::ScriptInput::inputVideo"))
        out.reset();
}

bool ScriptInput::onRequest(const EffectRequest& request) { return setFileRequest(*this, request); }
// The path is not looked at; what counts is that the script has a file item to put it in.
bool ScriptInput::acceptsFile(const std::u16string&) const { return firstFileItem(*this) != nullptr; }

ScriptFilter::ScriptFilter(std::u16string name)
    : ScriptEffect(std::move(name), kFilter, kVideo, 1, u"アニメーション効果")
{
}

std::shared_ptr<EffectBase> ScriptFilter::clone() const { return std::make_shared<ScriptFilter>(ownName); }

void ScriptFilter::filterVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section,
    std::unique_ptr<Media::ResourceBuffer>& in)
{
    // The input becomes the output before the run, so the script edits it in place, and with no
    // engine bound it passes through. The result of the run is ignored: after a failure the
    // picture stays as far as the script got.
    out = std::move(in);
    runScript(section, out);
}

bool ScriptFilter::onRequest(const EffectRequest& request) { return setFileRequest(*this, request); }
bool ScriptFilter::acceptsFile(const std::u16string&) const { return firstFileItem(*this) != nullptr; }

CameraScript::CameraScript(std::u16string name) : ScriptEffect(std::move(name), kFilter, kCamera, 4, u"カメラ効果") {}

std::shared_ptr<EffectBase> CameraScript::clone() const { return std::make_shared<CameraScript>(ownName); }

void CameraScript::preInputVideo(Render::RenderSection& section)
{
    // A camera script gets section and an empty image; a picture it makes there is dropped on
    // return.
    std::unique_ptr<Media::ResourceBuffer> none;
    runScript(section, none, "Effect::CameraScript::preInputVideo");
}

bool CameraScript::onRequest(const EffectRequest& request) { return setFileRequest(*this, request); }
bool CameraScript::acceptsFile(const std::u16string&) const { return firstFileItem(*this) != nullptr; }

namespace {
SceneChangeScript::Transition& boundTransition()
{
    static SceneChangeScript::Transition bound;
    return bound;
}
} // namespace

void SceneChangeScript::setTransition(Transition transition) { boundTransition() = std::move(transition); }
const SceneChangeScript::Transition& SceneChangeScript::transition() { return boundTransition(); }

void SceneChangeScript::preInputVideo(Render::RenderSection& section)
{
    if (transition().renderBefore)
        transition().renderBefore(section);
}

void SceneChangeScript::controlVideo(Render::RenderSection& section)
{
    if (!transition().copyBefore)
        return;
    // The script works on its own copy of the before picture; the progress is the run's.
    std::unique_ptr<Media::ResourceBuffer> before =
        transition().copyBefore(section, "Effect::SceneChangeScript::controlVideo");
    // Without a copy the script is not run. The copy ends with this function; getOutputView asks
    // the bound transition for its view instead.
    if (before)
        runScript(section, before, "Effect::SceneChangeScript::controlVideo");
}

OutputView SceneChangeScript::getOutputView(Render::RenderSection& section)
{
    return transition().view ? transition().view(section) : OutputView{};
}

SceneChangeScript::SceneChangeScript(std::u16string name)
    : ScriptEffect(std::move(name), kControl, kVideo, 5, u"シーンチェンジ")
{
}

std::shared_ptr<EffectBase> SceneChangeScript::clone() const
{
    return std::make_shared<SceneChangeScript>(ownName);
}

bool SceneChangeScript::onRequest(const EffectRequest& request) { return setFileRequest(*this, request); }
bool SceneChangeScript::acceptsFile(const std::u16string&) const { return firstFileItem(*this) != nullptr; }

} // namespace Effect
