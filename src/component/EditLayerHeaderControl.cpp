/*
 * Draws the column of layer rows beside the object area and turns mouse input on it into layer
 * edits. Mouse moves keep hoveredLayer up to date, and the press, the click and the menu act on
 * that row instead of working it out from their own coordinates. A press makes the row current and
 * notes it in draggedLayer; dragging then moves the layer row by row within one undo step, which
 * the release commits. The commands renameLayer, toggleOtherLayers, insertLayer and deleteLayer
 * run inside a LayerEdit, so their changes and undo items share one transaction.
 */
#include "component/EditLayerHeaderControl.h"

#include <algorithm>

#include "component/EditComponent.h"
#include "component/EditLayerObjectControl.h"
#include "component/PopupEntries.h"
#include "control/ControlDraw.h"
#include "dialog/DialogItemText.h"
#include "dialog/InputDialogs.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/LayerName.h"
#include "edit/ObjectUndo.h"
#include "edit/Scene.h"
#include "platform/ui/InputMessage.h"
#include "platform/ui/KeyMap.h"
#include "system/Log.h"
#include "system/Text.h"
#include "undo/UndoService.h"
#include "window/StyleBrushTable.h"
#include "window/StyleIconTable.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace Component {

namespace {

enum : size_t { kBorder = 6, kText = 14, kTextDisable = 15, kLayerHeader = 29, kLayerHover = 30, kLayerDisable = 31,
    kLayerSelect = 32 };

bool ctrlHeld() { return Platform::isKeyDown(Platform::VirtualKey::kControl); }

// One layer command: an edit transaction with its undo step, the object and layer lists
// fired at its end and the time window refreshed.
struct LayerEdit {
    // The caller keeps this object as a local for the whole command, because the section is a
    // member and ends with the enclosing scope. Undo items have to be added while it lives, after
    // the step is opened here. rebuild is true where layers come or go (insertLayer, deleteLayer)
    // and false where only their settings change.
    explicit LayerEdit(bool rebuild)
    {
        Edit::EditService::get()->beginEdit(section);
        section.openUndoStep();
        section.rebuildScene = rebuild;
        section.objectChanged = true;
        section.layerChanged = true;
        section.refreshTimeSetting = true;
    }
    Edit::UpdateSection section;
};

} // namespace

EditLayerHeaderControl::EditLayerHeaderControl(Window::WindowControl& parent, EditComponent& owner, int32_t x,
    int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h), owner(owner)
{
    acceptsContextMenu = true;
    acceptsRightButton = true;
    acceptsWheelEvents = true;
    eventService->addListener<Event::kLayerSettingsChanged>(this, [this] { draw(); });
}

EditLayerHeaderControl::~EditLayerHeaderControl()
{
    // The listener captured this, so it has to go before the object does.
    eventService->removeListeners(this);
    // The mouse service can already be gone at shutdown, so it is looked up before the member is
    // used. A key hold left on this control would keep a pointer to a destroyed object.
    if (Window::WindowMouseService::get() && mouseService->keyHoldObject() == this)
        mouseService->setKeyHold(nullptr, 0);
}

std::u16string EditLayerHeaderControl::layerName(const std::u16string& name, int32_t index)
{
    return Edit::getLayerName(name, index);
}

void EditLayerHeaderControl::hoverRow(int32_t layer)
{
    if (layer == hoveredLayer)
        return;
    // drawRow reads hoveredLayer to pick the background, so the old row is repainted while the
    // field is -1 and loses its highlight; the new row is painted after the field names it.
    const int32_t old = hoveredLayer;
    hoveredLayer = -1;
    if (old >= 0)
        owner.repaintRow(old);
    hoveredLayer = layer;
    if (layer >= 0)
        owner.repaintRow(layer);
}

void EditLayerHeaderControl::onMouseMove(int32_t, int32_t y)
{
    // With rows 20 pixels high and displayLayer 3, y = 45 gives 45 / 20 + 3 = layer 5.
    hoverRow(y / owner.layerHeight + owner.scene().displayLayer);
    trackMouseLeave();
}

void EditLayerHeaderControl::onMouseLeave() { hoverRow(-1); }

void EditLayerHeaderControl::onLButtonDown(int32_t, int32_t)
{
    if (hoveredLayer < 0)
        return;
    mouseService->beginDrag(0, 0, Platform::CursorShape::SizeNS);
    draggedLayer = hoveredLayer;
    // When the current layer changes, the old current row needs new colours as well, so more than
    // the pressed row is redrawn.
    if (owner.setCurrentLayer(hoveredLayer))
        owner.redraw(false, true, false, false, -1);
    else
        owner.repaintRow(hoveredLayer);
}

void EditLayerHeaderControl::onLButtonUp(int32_t, int32_t)
{
    // A press that turned into a drag has moved the layer, so it must not toggle its visibility
    // too.
    if (hoveredLayer < 0 || mouseService->dragStarted)
        return;
    auto& scene = owner.scene();
    if (!ctrlHeld()) {
        // The command takes no layer; onLButtonDown has already passed the pressed row to
        // setCurrentLayer.
        Edit::EditCommand::toggleLayerHide();
        return;
    }
    auto* edit = owner.edit;
    for (const auto& o : scene.getLayerEntry(hoveredLayer).objects)
        edit->addToSelection(o, false);
    // Makes this header the holder of the Control key if nobody holds it yet, which is why this
    // class has an onKeyHoldEnd as well.
    EditLayerObjectControl::noteSelection(*this);
}

void EditLayerHeaderControl::onKeyHoldEnd() { owner.edit->claimInputOwner(this); }

// Moves the layer each time the mouse reaches another row, not once at the release. With rows 20
// pixels high, displayLayer 0 and layer 2 held, y = 65 gives target 3; after a successful move
// draggedLayer is 3, and further moves in that row return early.
void EditLayerHeaderControl::onMouseDrag(int32_t, int32_t y)
{
    if (draggedLayer < 0)
        return;
    auto& scene = owner.scene();
    const int32_t target = std::max(0, y / owner.layerHeight + scene.displayLayer);
    // The target must be an existing layer; a drag past the last one is ignored and does not
    // create more.
    if (target == draggedLayer || size_t(target) >= scene.layers.size())
        return;
    auto* undo = Undo::UndoService::get();
    // Runs at the first change of row only, as moving stays set until the release. The layer's
    // state is captured before moveLayer touches it, so undo goes back to where the drag began,
    // however many rows it crossed.
    if (!moving && undo) {
        undo->openStep();
        const auto& layer = scene.getLayerEntry(draggedLayer).layer;
        if (layer) {
            auto item = std::make_unique<Edit::LayerUndoItem<Edit::LayerUndoMove>>(layer);
            item->captureBefore();
            undo->addItem(std::move(item));
        }
        moving = true;
    }
    bool moved = false;
    {
        // The inner block ends this section before the repaint below, so the rows are drawn from
        // the finished edit.
        Edit::UpdateSection section;
        owner.edit->beginEdit(section);
        section.rebuildScene = true;
        moved = scene.moveLayer(draggedLayer, target);
    }
    // If the scene refuses the move, draggedLayer keeps the old index and still names the held
    // layer.
    if (moved)
        draggedLayer = target;
    draw();
    owner.refresh(-1);
}

void EditLayerHeaderControl::onRelease()
{
    // Set only when onMouseDrag opened an undo step, so a plain click commits nothing and fires no
    // lists. The step is committed before the listeners run.
    if (moving) {
        moving = false;
        if (auto* undo = Undo::UndoService::get())
            undo->commit();
        eventService->list<Event::kObjectsChanged>().fire(Event::ObjectRef());
        eventService->list<Event::kLayerSettingsChanged>().fire();
    }
    draggedLayer = -1;
    if (hoveredLayer >= 0)
        owner.repaintRow(hoveredLayer);
}

// A right press on a header is handed to the object area, which starts its panning drag.
// pressedObject is switched to the area, and the point is converted from this control's
// coordinates to the area's: with the header at x 0 and the area at x 100, x = 30 becomes -70.
void EditLayerHeaderControl::onRButtonDown(int32_t x, int32_t y)
{
    if (mouseService->pressedObject != this)
        return;
    auto& area = owner.objectArea();
    mouseService->pressedObject = &area;
    area.onRButtonDown(x + fullRect.x - area.fullRect.x, y + fullRect.y - area.fullRect.y);
}

void EditLayerHeaderControl::onMouseWheel(int32_t, int32_t, int16_t delta)
{
    const int32_t notches = wheel.add(delta);
    if (notches == 0)
        return;
    const auto& scene = owner.scene();
    // Positive notches go towards layer 0. With layerRange 100 and 12 visible layers the last top
    // row is 88; when the range fits the view the limit is 0 and nothing scrolls.
    const int32_t layer = std::clamp(scene.displayLayer - notches, 0, std::max(0, owner.layerRange - owner.visibleLayers));
    owner.scrollTo(layer, scene.displayFrame);
}

void EditLayerHeaderControl::onContextMenu(int32_t, int32_t)
{
    if (hoveredLayer < 0)
        return;
    // The hovered row can change while the menu is open, so the callbacks get this copy of the
    // index.
    const int32_t row = hoveredLayer;
    // The lock and visibility entries take no layer, so the row is made current before the menu is
    // built.
    if (owner.setCurrentLayer(row))
        owner.redraw(false, true, false, false, -1);
    else
        owner.repaintRow(row);
    const auto& entry = owner.scene().getLayerEntry(row);
    // A layer without a settings object counts as unlocked and visible.
    const bool locked = entry.layer && entry.layer->lock;
    const bool hidden = entry.layer && entry.layer->hide;
    EditComponent* pane = &owner;
    std::vector<Window::MenuEntry> menu;
    menu.push_back(checkItem(u"レイヤーをロック", locked, [] { Edit::EditCommand::toggleLayerLock(); }));
    menu.push_back(checkItem(u"レイヤーの表示", !hidden, [] { Edit::EditCommand::toggleLayerHide(); }));
    menu.push_back(menuItem(u"レイヤーの設定", [] {
        if (auto* windows = Window::WindowService::get())
            if (auto* client = windows->findClient(u"レイヤー設定"))
                windows->showClient(client);
    }));
    menu.push_back(menuItem(u"レイヤー名を変更", [pane, row] { pane->layerHeaders().renameLayer(row); }));
    menu.push_back(menuItem(u"他のレイヤーを表示/非表示", [pane, row] { pane->layerHeaders().toggleOtherLayers(row); }));
    menu.push_back(Window::MenuEntry::line());
    menu.push_back(menuItem(u"レイヤーを挿入", [pane, row] { pane->layerHeaders().insertLayer(row); }));
    menu.push_back(menuItem(u"レイヤーを削除", [pane, row] { pane->layerHeaders().deleteLayer(row); }));
    menu.push_back(Window::MenuEntry::line());
    owner.addWindowMenu(menu);
    showPopup(menu);
}

void EditLayerHeaderControl::renameLayer(int32_t layer)
{
    auto& scene = owner.scene();
    const auto settings = scene.getLayerEntry(layer).layer;
    if (!settings)
        return;
    // One row: no OK button, Enter confirms, the dialog opens where the menu did. An empty
    // name is a name too (the header shows the layer's number).
    Dialog::InputStringDialog dialog;
    dialog.title = u"レイヤー名を変更";
    const Dialog::DialogItemText* row = dialog.addText(settings->name, false);
    // The edit starts after the dialog is confirmed, so a cancelled rename leaves no empty undo
    // step.
    if (!dialog.create())
        return;
    System::Log::info("Component::EditLayerHeaderControl::renameLayer", "rename layer=%d", layer);
    LayerEdit edit(false);
    // The undo item is added before setName, while the settings still hold the old name.
    if (auto* undo = Undo::UndoService::get())
        undo->addLayerUpdate(settings);
    settings->setName(row->text);
}

// If any layer is hidden, this shows them all; otherwise it hides all but the given one. With four
// visible layers and layer 2 chosen, the first call hides 0, 1 and 3, and the next call shows all
// four again. Layers without settings are skipped.
void EditLayerHeaderControl::toggleOtherLayers(int32_t layer)
{
    auto& scene = owner.scene();
    System::Log::info("Component::EditLayerHeaderControl::toggleOtherLayers", "show or hide other layers layer=%d", layer);
    LayerEdit edit(false);
    // Decided once before the loop, because the loop changes the very flags it tests.
    const bool anyHidden = std::any_of(scene.layers.begin(), scene.layers.end(),
        [](const auto& e) { return e->layer && e->layer->hide; });
    auto* undo = Undo::UndoService::get();
    for (size_t i = 0; i < scene.layers.size(); ++i) {
        const auto& settings = scene.layers[i]->layer;
        if (!settings)
            continue;
        if (undo)
            undo->addLayerUpdate(settings);
        settings->hide = anyHidden ? false : int32_t(i) != layer;
    }
}

void EditLayerHeaderControl::insertLayer(int32_t layer)
{
    auto& scene = owner.scene();
    System::Log::info("Component::EditLayerHeaderControl::insertLayer", "insert layer=%d", layer);
    LayerEdit edit(true);
    const auto settings = scene.insertLayer(layer, Edit::Layer::create(layer));
    if (auto* undo = Undo::UndoService::get(); undo && settings) {
        auto item = std::make_unique<Edit::LayerUndoItem<Edit::LayerUndoCreateDelete>>(settings);
        // The layer had no place before the insert, so its before state gets index -1 where
        // deleteLayer would capture a real one.
        item->before.index = -1;
        undo->addItem(std::move(item));
    }
}

void EditLayerHeaderControl::deleteLayer(int32_t layer)
{
    // The row under the mouse is about to go, so the highlight is dropped while the index still
    // fits the scene.
    hoverRow(-1);
    auto& scene = owner.scene();
    System::Log::info("Component::EditLayerHeaderControl::deleteLayer", "delete layer=%d", layer);
    LayerEdit edit(true);
    auto* undo = Undo::UndoService::get();
    auto& entry = scene.getLayerEntry(layer);
    // Objects and layer settings are recorded for undo before scene.deleteLayer, while the entry
    // still holds them. The entry reference is not used after that call.
    for (const auto& o : entry.objects)
        if (undo && o->layer == layer)
            undo->addObjectDelete(o);
    if (undo && entry.layer) {
        auto item = std::make_unique<Edit::LayerUndoItem<Edit::LayerUndoCreateDelete>>(entry.layer);
        item->captureBefore();
        undo->addItem(std::move(item));
    }
    scene.deleteLayer(layer);
}

void EditLayerHeaderControl::draw()
{
    owner.ensureLayers();
    Control::ControlScope scope(*this);
    if (scope.empty())
        return;
    const auto& scene = owner.scene();
    // The extra row covers one cut off at the bottom: 110 pixels with rows of 20 give 5 + 1 = 6.
    // At exactly 100 pixels the sixth row starts at 100, and drawRow turns it away.
    const int32_t rows = fullRect.height / owner.layerHeight + 1;
    for (int32_t i = 0; i < rows; ++i)
        drawRow(scene.displayLayer + i);
}

// Also usable for a single row outside draw, so it checks the target and opens its own
// ControlScope. Rows scrolled out above or below the control return before anything is drawn.
void EditLayerHeaderControl::drawRow(int32_t layer)
{
    auto& scene = owner.scene();
    const int32_t lh = owner.layerHeight, w = fullRect.width;
    const int32_t top = (layer - scene.displayLayer) * lh;
    if (layer < 0 || top < 0 || top >= fullRect.height || !Control::isDrawable(*this) || !container.renderTarget())
        return;
    Control::ControlScope outer(*this);
    if (outer.empty())
        return;
    DrawScope scope(*this, 0, top, w, top + lh, false);
    const auto& entry = scene.getLayerEntry(layer);
    const bool hidden = entry.layer && entry.layer->hide;
    const bool locked = entry.layer && entry.layer->lock;
    size_t background = kLayerHeader;
    // Hover wins over the current layer, and that over hidden. A hidden layer under the mouse can
    // still be told apart by its text brush, which depends on hidden alone.
    if (layer == hoveredLayer)
        background = kLayerHover;
    else if (layer == scene.currentLayer)
        background = kLayerSelect;
    else if (hidden)
        background = kLayerDisable;
    fillRectangle(0, 0, w, lh, brush(background));
    const auto& font = Control::styleFont(Resource::ResourceService::kFontLayerObject);
    Control::MeasuredText(font, layerName(entry.layer ? entry.layer->name : std::u16string(), layer))
        .draw(*this, 4, textOffset, brush(hidden ? kTextDisable : kText));
    if (locked)
        drawBitmap(icon(Window::StyleIconTable::kLocked), w - lh / 2 - 1, lh / 2 - lh / 4, w - 1, lh / 2 + lh / 4, 1.0f);
    drawRectangle(0, 0, w, lh + 1, brush(kBorder), 2);
}

} // namespace Component
