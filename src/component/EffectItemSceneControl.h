#pragma once
// The row of a scene item: a header button that opens a menu of the project's scenes (never
// the root scene, which cannot be chosen, nor the scene the object lives in), and the chosen
// scene's name. A choice changes only the focused object's item.
#include <memory>

#include "component/EffectItemBaseControl.h"
#include "control/DisplayControls.h"
#include "control/TextButtonControl.h"
#include "effect/EffectItemInteger.h"

#include "window/WindowClient.h"

namespace Component {

class EffectItemSceneControl : public EffectItemControl<Effect::EffectItemScene> {
public:
    EffectItemSceneControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item);
    ~EffectItemSceneControl() override;

    void reload() override;
    // The scenes on offer; empty shows a tip instead of a menu.
    std::vector<Window::MenuEntry> sceneMenu();
    void showSceneMenu();
    void selectScene(int32_t id);

    // What the row shows for a scene id: the scene's name, its default name when the name
    // is empty, "未選択" for 0.
    static std::u16string sceneText(int32_t id);

    Control::TextButtonControl& headerButton() { return *header; }
    const std::u16string& text() const { return value->text; }

private:
    std::unique_ptr<Control::TextButtonControl> header;
    std::unique_ptr<Control::TextControl> value;
};

} // namespace Component
