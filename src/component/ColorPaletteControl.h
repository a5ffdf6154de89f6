#pragma once
// One palette of 64 stored colours as an 8 x 8 grid. A click makes a cell's colour the
// current one; its menu stores, copies, pastes and names cells. Named cells are the
// program's preset colours. Palette edits are written to the palette files at once and
// are not undone.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window/WindowClient.h"
#include "window/WindowControl.h"

namespace Effect {
struct Palette;
class PaletteManager;
} // namespace Effect

namespace Component {

class EffectColorSettingComponent;

// An edit transaction that redraws what shows preset colours (the edit listeners and the
// time window) around a change of them.
void refreshPresetColors(const std::function<void()>& body);

class EffectColorPaletteControl : public Window::WindowControlRenderTarget {
public:
    static constexpr int32_t kColumns = 8;

    EffectColorPaletteControl(EffectColorSettingComponent& window, Window::ControlContainer& parent);
    ~EffectColorPaletteControl() override;

    void onMouseMove(int32_t x, int32_t y) override;
    void onLButtonDown(int32_t x, int32_t y) override;
    void onMouseLeave() override;
    void onContextMenu(int32_t x, int32_t y) override;
    void onMouseHover() override;
    void draw() override;

    // The palette of that name, else the first registered one; "SelectPalette" follows.
    void selectPalette(const std::u16string& name);
    void showPaletteMenu();
    std::vector<Window::MenuEntry> paletteMenu();
    std::vector<Window::MenuEntry> cellMenu(int32_t index);
    void createPalette();
    void setPresetName(int32_t index);

    // The cell at (x, y) of a grid of width x height.
    static int32_t cellAt(int32_t x, int32_t y, int32_t width, int32_t height);
    std::u16string toolTipText(int32_t index) const;

    const std::shared_ptr<Effect::Palette>& shown() const { return palette; }
    int32_t hoverCell() const { return hover; }
    void setHover(int32_t index) { hover = index; }

private:
    Effect::PaletteManager& manager() const;
    // The shown palette saved and the preset colours rebuilt after a cell changed.
    void storeChange();

    EffectColorSettingComponent& window;
    std::shared_ptr<Effect::Palette> palette;
    int32_t hover = -1;
    bool menuOpen = false;
};

} // namespace Component
