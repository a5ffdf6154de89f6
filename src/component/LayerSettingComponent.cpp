/*
 * Shows the current layer's values in four sliders and writes slider changes back through the edit
 * and undo services. Layer, scene and layer-settings events run updateFromLayer, which picks the
 * layer, keeps it in held and fills the controls. A change runs through beginChange, changeValue
 * and endChange in that order: open an undo step, write values, commit. All three do nothing while
 * held is null.
 */
#include "component/LayerSettingComponent.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "component/EditLayerHeaderControl.h"
#include "component/SettingComponent.h"
#include "control/CheckButtonControl.h"
#include "control/DisplayControls.h"
#include "control/EditControl.h"
#include "control/SliderInputControl.h"
#include "control/WindowTitleControl.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Layer.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "system/SettingService.h"
#include "system/Singleton.h"
#include "undo/UndoService.h"
#include "window/StyleBrushTable.h"
#include "window/StyleIconTable.h"

namespace Component {

namespace {

struct RowDefine {
    const char16_t* label;
    double minimum, maximum, defaultValue, step;
};

// Indexed by Row, so the entries must keep the order of that enum. The columns after the label are
// minimum, maximum, default and step, whereas setRange takes the default first.
constexpr RowDefine kRows[] = {
    {u"X", -10000, 10000, 0, 1.0},
    {u"Y", -10000, 10000, 0, 1.0},
    {u"音量", 0, 1000, 100, 0.1},
    {u"左右", -100, 100, 0, 0.1},
};

int32_t layoutValue(const char* key) { return Setting::SettingService::get()->layout().getValue(key).toInt(); }

} // namespace

LayerSettingComponent::LayerSettingComponent()
    : WindowClientRenderTarget(u"レイヤー設定", "Window.layer.setting", System::StartupTables::layerSettingPlacement,
          Window::WindowClient::kDetachableFrameless),
      edit(Edit::EditService::get())
{
    const int32_t m = layoutValue("SettingItemMarginWidth"), h = layoutValue("SettingItemHeight"),
                  w = layoutValue("SettingItemHeaderWidth"), pitch = h + 2;
    // The title starts empty and is filled by updateFromLayer.
    title = std::make_unique<Control::WindowTitleControl>(controls, h, u"", &icon(Window::StyleIconTable::kStack));
    title->buttonArea().setAnchors(-h, 2, 0, -2);
    // The lock button is a child of the title's button area, so the title must be built first and
    // destroyed after it.
    lock = std::make_unique<Control::CheckBitmapButtonControl>(title->buttonArea(), 0, 0, h - 4, 0, false);
    lock->toolTip = u"レイヤーをロック";
    lock->checkedBitmap = &icon(Window::StyleIconTable::kLocked);
    lock->uncheckedBitmap = &icon(Window::StyleIconTable::kUnlockedGrey);
    // The click passes no layer: the command finds its own target, and the tick shown here is set
    // from the layer in updateFromLayer.
    lock->setOnChange([](Control::ButtonControl&) { Edit::EditCommand::toggleLayerLock(); });
    separator = std::make_unique<Control::RectControl>(controls, 0, h, 0, 2);
    separator->fill = &brush(Window::StyleBrushTable::kBackground);

    // The sliders behave as the settings window's do, with the options it holds now.
    const auto* settings = System::Singleton<SettingComponent>::get();
    // Both options are read once, while the pane is built. Without a settings window the mouse
    // stays visible during a slide and the position cursor is shown.
    const bool slideMouseHidden = settings && settings->slideMouseHidden != 0;
    const bool sliderCursorHidden = settings && settings->sliderCursorHidden != 0;
    auto group = std::make_shared<Control::EditFocusGroup::Members>();
    // The rows start below the title, the 2-pixel separator and one margin. With a height of 20
    // and a margin of 4, top is 26 and the rows sit at 26, 48, 70 and 92.
    const int32_t top = h + 2 + m;
    for (int k = 0; k < kRowCount; ++k) {
        const RowDefine& d = kRows[k];
        const int32_t y = top + k * pitch;
        labels[k] = std::make_unique<Control::TextControl>(controls, m, y, w, h, d.label, Control::TextControl::kLeft);
        // A margin's gap after the label, as the settings window's rows keep.
        auto& s = *(sliders[k] = std::make_unique<Control::SliderInputControl>(controls, m + w + m, y, h));
        s.anchorW = -m;
        s.setRange(d.defaultValue, d.minimum, d.maximum, d.step);
        s.hideMouse = slideMouseHidden;
        s.showPositionCursor = !sliderCursorHidden;
        // Tab walks the four fields.
        s.field().join(group);
        // The slider's begin and end callbacks bracket the undo step, so the values written
        // between them share one step.
        s.onBegin = [this](Control::SliderInputControl&) { beginChange(); };
        // k is captured by value, since the callback runs long after the loop and must still know
        // its row.
        s.onValueChanged = [this, k](Control::SliderInputControl&) { changeValue(Row(k)); };
        s.onEnd = [this](Control::SliderInputControl&) { endChange(); };
    }

    auto* events = Event::EventService::get();
    // The lambda holds only this; the listeners are registered under this pane so that the
    // destructor can remove them together.
    auto refresh = [this] {
        updateFromLayer();
        draw();
    };
    events->addListener<Event::kCurrentLayerChanged>(this, [refresh](int) { refresh(); });
    events->addListener<Event::kSceneChanged>(this, [refresh](int) { refresh(); });
    events->addListener<Event::kLayerSettingsChanged>(this, [refresh] { refresh(); });
    controls.updateLayout();
    updateFromLayer();
}

LayerSettingComponent::~LayerSettingComponent()
{
    // Listeners go first: a refresh arriving after the controls are reset would reach null
    // pointers.
    Event::EventService::get()->removeListeners(this);
    for (auto& s : sliders)
        s.reset();
    for (auto& l : labels)
        l.reset();
    separator.reset();
    // The lock button sits inside the title's button area, so it is released before the title.
    lock.reset();
    title.reset();
    held.reset();
}

void LayerSettingComponent::updateFromLayer()
{
    // A hidden pane skips the refresh and keeps its old held layer; setVisible catches up when it
    // is shown.
    if (isHidden())
        return;
    Edit::Scene& scene = *edit->getCurrentScene();
    const int32_t count = int32_t(scene.layers.size());
    // The index is brought into the scene's layers: with 5 layers, 7 becomes 4 and -1 becomes 0.
    const int32_t index = scene.currentLayer > count - 1 ? count - 1 : std::max(scene.currentLayer, 0);
    auto& entry = scene.getLayerEntry(index);
    held = entry.layer;
    // An entry without a layer leaves the title, lock and sliders as they were, but held is now
    // null, so moving a slider changes nothing.
    if (!held)
        return;
    lock->checked = held->lock;
    // The name goes both to the title control and to its label, which has its own text and brush,
    // so both must be set.
    title->title = EditLayerHeaderControl::layerName(held->name, held->index);
    title->label().text = title->title;
    title->label().textBrush = &brush(Window::StyleBrushTable::kText);
    sliders[kX]->setValue(held->x);
    sliders[kY]->setValue(held->y);
    sliders[kVolume]->setValue(held->volume);
    sliders[kBalance]->setValue(held->balance);
}

void LayerSettingComponent::beginChange()
{
    auto* undo = edit->getUndoService();
    if (!held || !undo)
        return;
    undo->openStep();
    // The layer is handed to the undo step before changeValue first writes to it, while it still
    // has its old values.
    undo->addLayerUpdate(held);
}

void LayerSettingComponent::changeValue(Row row)
{
    // Values are written only while the undo service is recording. A slider callback outside an
    // open step therefore leaves the layer alone.
    auto* undo = edit->getUndoService();
    if (!held || !undo || !undo->isRecording())
        return;
    // The layer may go with the refresh at the end of the transaction; keep it to the end.
    const std::shared_ptr<Edit::Layer> layer = held;
    const double value = sliders[row]->getValue();
    Edit::UpdateSection section;
    // The write lies between beginEdit and endEdit, and the section's flags tell endEdit what was
    // touched, so they must be set before it is called.
    edit->beginEdit(section);
    section.refreshTimeSetting = true;
    section.objectChanged = true;
    section.layerChanged = true;
    switch (row) {
    case kX: layer->x = int32_t(std::round(value)); break; // halves away from zero
    // The position is kept in whole numbers, so the slider's double is rounded; volume and balance
    // below keep their fractions as float.
    case kY: layer->y = int32_t(std::round(value)); break;
    case kVolume: layer->volume = float(value); break;
    case kBalance: layer->balance = float(value); break;
    default: break;
    }
    edit->endEdit(section);
}

void LayerSettingComponent::endChange()
{
    auto* undo = edit->getUndoService();
    // The recording test keeps an end without an open step from committing.
    if (held && undo && undo->isRecording())
        undo->commit();
}

void LayerSettingComponent::draw()
{
    drawPane(controls, [this] {
        fillRectangle(0, 0, clientRect.width, clientRect.height, brush(Window::StyleBrushTable::kGrouping));
    });
}

void LayerSettingComponent::resize() { controls.updateLayout(); }

void LayerSettingComponent::setVisible(bool visible)
{
    // The base call must come first, because updateFromLayer returns at once while the pane is
    // still hidden.
    WindowClient::setVisible(visible);
    if (visible)
        updateFromLayer();
}

void LayerSettingComponent::recreateInstance()
{
    // The callback shows the new instance, which also loads the current layer's values through
    // setVisible.
    System::Singleton<LayerSettingComponent>::recreateInstance(
        "System::Singleton<class Component::LayerSettingComponent>::recreateInstance",
        [](LayerSettingComponent& pane) { pane.setVisible(true); });
}

} // namespace Component
