#pragma once
// A fake preview around the anchor control: a host that records what the control asks of
// the edit and undo services, and an effect that records the events its handles receive.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "anchor/AnchorControl.h"
#include "edit/Object.h"
#include "effect/EffectBase.h"

namespace AnchorTest {

class RecordingEffect : public Effect::EffectBase {
public:
    explicit RecordingEffect(uint8_t type = kFilter) : EffectBase(u"test", type, kVideo) {}
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<RecordingEffect>(type); }

    struct Seen {
        int32_t event, x, y, dx, dy, code;
    };
    std::vector<Seen> seen;
    std::function<void(Anchor::AnchorEvent&)> onEvent;
    bool answer = true;

    bool anchorEvent(Anchor::AnchorEvent& e) override
    {
        seen.push_back({e.event, e.x, e.y, e.dx, e.dy, e.sectionCode});
        if (onEvent)
            onEvent(e);
        return answer;
    }
};

class FakeHost : public Anchor::AnchorHost {
public:
    const Edit::Object* focus = nullptr;
    std::vector<std::string> calls;
    std::vector<std::string> errors;
    int transactions = 0;
    bool singleClick = true;

    bool hasSelection() const override { return selectedCount() > 0; }
    bool isSelected(const Edit::Object& object) const override { return object.selected; }
    const Edit::Object* focusObject() const override { return focus; }
    void setFocusObject(const Anchor::ObjectRef& object) override
    {
        focus = object.get();
        calls.push_back("focus");
    }
    void selectObject(const Anchor::ObjectRef& object) override
    {
        object->selected = true;
        calls.push_back("select");
    }
    bool singleClickFocus() const override { return singleClick; }
    void claimInputOwner() override { calls.push_back("claim"); }
    void openUndoStep() override { calls.push_back("open"); }
    void snapshotEffect(const Anchor::EffectRef&) override { calls.push_back("snapshot"); }
    // The program commits and shows boxes through transactions of their own: never
    // inside a drag step's.
    void commitUndoStep() override { calls.push_back(inside ? "commit inside a transaction" : "commit"); }
    void runEditTransaction(const std::function<void()>& body) override
    {
        ++transactions;
        inside = true;
        body();
        inside = false;
    }
    bool inside = false;
    Anchor::EffectRef inputEffectOf(const Edit::Object& object) const override
    {
        return object.effects.empty() ? nullptr : object.effects.front();
    }
    std::u16string layerName(const Edit::Object&) const override { return {}; }
    void repaint() override {}
    void showError(const std::string& text) override
    {
        errors.push_back(inside ? "inside a transaction: " + text : text);
    }

    std::vector<Edit::Object*> objects;
    int selectedCount() const
    {
        int n = 0;
        for (auto* o : objects)
            n += o->selected;
        return n;
    }
    size_t count(const std::string& call) const
    {
        size_t n = 0;
        for (const auto& c : calls)
            n += c == call;
        return n;
    }
};

// The identity: object space is the normalised frame.
inline Anchor::Matrix4 identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// A clip point in front of the camera (w / z - 1 = 1).
inline Anchor::Vector4 visible(float x, float y)
{
    return {x, y, 0.5f, 1};
}

inline Anchor::Vector4 behind(float x, float y)
{
    return {x, y, 2.0f, 1};
}

} // namespace AnchorTest
