#pragma once
// The row of a file item: a header button with the item's name that asks for a file (its
// icon is left to the effect, the movie input puts its colour-space setting there), and
// the file's name with a clear mark. A choice changes only the focused object's item.
#include <memory>

#include "component/EffectItemBaseControl.h"
#include "control/HeaderControls.h"
#include "control/TextIconButtonControl.h"
#include "effect/EffectItemFile.h"

namespace Component {

class EffectItemFileControl : public EffectItemControl<Effect::EffectItemFile> {
public:
    EffectItemFileControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item);
    ~EffectItemFileControl() override;

    void layout() override;
    void reload() override;
    void updateFile(const std::u16string& path) override;
    void chooseFile();

    // The file's name, else the item's empty text, else "未選択".
    static std::u16string shownText(const Effect::EffectItemFile& item);

    Control::TextIconButtonControl& headerButton() { return *header; }
    Control::TextClearButtonControl& valueField() { return *value; }

private:
    std::unique_ptr<Control::TextIconButtonControl> header;
    std::unique_ptr<Control::TextClearButtonControl> value;
};

} // namespace Component
