/*
 * Shows and edits the colour of one colour item of an effect, together with the same item in
 * matching effects of other selected objects. A focus change, a scene change or the title's menu
 * chooses the item, and setTarget copies its colour into a shared state that the preview, number
 * inputs and circle display. Edits go the other way: setColor changes only that state, and
 * applyColor then writes it to the items inside an edit section, so the two must run in that
 * order. A gesture opens one undo step around many such writes, while a single write opens its
 * own. The state also holds a previous colour, which a click on the preview's corner swaps with
 * the current one.
 */
#include "component/EffectColorSettingComponent.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "component/ColorCircleControl.h"
#include "component/ColorPaletteControl.h"
#include "component/ColorValueInputs.h"
#include "component/PopupEntries.h"
#include "component/SettingRows.h"
#include "control/ControlDraw.h"
#include "control/DisplayControls.h"
#include "control/WindowTitleControl.h"
#include "dialog/DialogItemNumber.h"
#include "dialog/InputDialogs.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemColor.h"
#include "media/Color.h"
#include "media/RGB8.h"
#include "system/SettingService.h"
#include "system/Singleton.h"
#include "system/TranslateService.h"
#include "undo/UndoService.h"
#include "window/StyleBrushTable.h"
#include "window/StyleIconTable.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace Component {

namespace {

int32_t layoutValue(const char* key) { return Setting::SettingService::get()->layout().getValue(key).toInt(); }

// Without a translation service the text is returned as it was passed.
std::u16string translated(int table, const char16_t* text)
{
    auto* t = Translate::TranslateService::get();
    return t ? t->translate(table, text) : text;
}

// Both the kind and the real type are checked, because callers static_cast the item to a colour
// item afterwards.
bool isColorItem(const Effect::EffectItem* item)
{
    return item && (item->kind == Effect::kItemColor || item->kind == Effect::kItemColorOptional)
        && dynamic_cast<const Effect::EffectItemColor*>(item);
}

// Bytes become fractions of 1, so 255 gives 1.0 and 51 gives 0.2. Alpha is fixed at 1, as only
// red, green and blue are read from the item.
ColorFloat4 itemColor(const Effect::EffectItemColor& item)
{
    return {float(item.red) / 255.0f, float(item.green) / 255.0f, float(item.blue) / 255.0f, 1.0f};
}

} // namespace

// An unknown key yields the text brush's index, so the result can be used without a check.
size_t styleBrushIndex(const char* key)
{
    const auto& entries = Window::StyleBrushTable::entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (std::strcmp(entries[i].key, key) == 0)
            return i;
    return Window::StyleBrushTable::kText;
}

// --- ColorItemTarget ---

Effect::EffectItemColor* ColorItemTarget::colorItem() const { return static_cast<Effect::EffectItemColor*>(item); }

// The title is empty until both effect and item are set, and gets the 複数 suffix when other effects
// are edited along with this one.
std::u16string ColorItemTarget::getTitle() const
{
    if (!effect || !item)
        return {};
    std::u16string text = getCurveTitle();
    if (!others.empty())
        text += u" (" + translated(Translate::TranslateService::Effect, u"複数") + u")";
    return text;
}

// Has to run before the items are written, so that the undo step records the effects as they were.
// The other effects are included because applyColor may write to them too.
void ColorItemTarget::addEffectUpdates(Undo::UndoService& undo) const
{
    if (effect)
        undo.addEffectUpdate(effect);
    for (const auto& other : others)
        undo.addEffectUpdate(other);
}

// --- ColorState ---

bool ColorState::sameBytes(const ColorFloat4& a, const ColorFloat4& b)
{
    // Colours are compared as the bytes an item can store, so 0.201 and 0.2015, both 51 of 255,
    // count as equal. Alpha is not compared.
    return Media::RGB8(a[0], a[1], a[2]) == Media::RGB8(b[0], b[1], b[2]);
}

// A colour equal in bytes leaves everything as it was and returns false. So reading back a colour
// just written does not replace a finely set hue or saturation with one recomputed from rounded
// bytes.
bool ColorState::setColor(const ColorFloat4& c)
{
    if (sameBytes(current, c))
        return false;
    current = c;
    const Media::Color::Hsv hsv = Media::Color::rgbToHsv(c[0], c[1], c[2]);
    // A grey keeps the hue, black the hue and the saturation.
    value = hsv[2];
    // Grey has no hue and black neither hue nor saturation, so the last ones are kept. After pure
    // red, setting black changes only the value to 0, and raising the value again with the kept
    // hue and saturation leads back to red.
    if (hsv[2] > 0) {
        saturation = hsv[1];
        if (hsv[1] > 0)
            hue = hsv[0];
    }
    return true;
}

// The three values are stored as given, even where the colour cannot express them, such as a hue
// at saturation 0. Alpha is set last because the conversion overwrites all of current.
void ColorState::setHsv(float h, float s, float v)
{
    hue = h;
    saturation = s;
    value = v;
    current = Media::Color::hsvToRgb(h, s, v);
    current[3] = 1.0f;
}

float ColorState::contrastGrey(const ColorFloat4& c)
{
    const float l = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
    // Moves the brightness by 0.66 away from its own side and limits the result to 0.2 to 0.8.
    // White (1.0) gives 0.34 and black (0.0) gives 0.66, while 0.5 would give -0.16 and is raised
    // to 0.2.
    return std::clamp(l >= 0.5f ? l - 0.66f : l + 0.66f, 0.2f, 0.8f);
}

// --- the window ---

EffectColorSettingComponent::EffectColorSettingComponent()
    : WindowClientRenderTarget(u"色設定", "Window.setting.color", System::StartupTables::colorSettingPlacement,
          Window::WindowClient::kDetachableFrameless),
      edit(Edit::EditService::get())
{
    config.load(System::Config::userDocument());
    saver = std::make_unique<System::Config::SectionSaver>(config, System::Config::userDocument());
    // Height and margin are read before the controls are made, as the title and the band take them
    // in their constructors.
    itemHeight = layoutValue("SettingItemHeight");
    margin = layoutValue("SettingItemMarginWidth");

    title = std::make_unique<Control::WindowTitleControl>(controls, itemHeight, u"色設定",
        &icon(Window::StyleIconTable::kColors));
    // The band is at least one pixel high even when the layout sets no margin.
    band = std::make_unique<Control::RectControl>(controls, 0, itemHeight, 0, std::max(margin, 1));
    band->fill = &brush(Window::StyleBrushTable::kBackground);
    previewControl = std::make_unique<EffectColorPreviewControl>(*this, controls);
    rgb = std::make_unique<EffectColorInputRGBControl>(*this, controls);
    circleControl = std::make_unique<EffectColorCircleControl>(*this, controls);
    hsv = std::make_unique<EffectColorInputHSVControl>(*this, controls);
    paletteControl = std::make_unique<EffectColorPaletteControl>(*this, controls);

    title->onClick = [this](Control::WindowTitleControl&) { showTargetMenu(); };
    auto& switcher = title->addBitmapButton(&icon(Window::StyleIconTable::kColors));
    switcher.toolTip = u"パレットを切替";
    switcher.action = [this](Control::ButtonControl&) { paletteControl->showPaletteMenu(); };
    auto& picker = title->addBitmapButton(&icon(Window::StyleIconTable::kEyedropper));
    picker.toolTip = u"画面上から色を取得";
    picker.action = [this](Control::ButtonControl&) { pickScreenColor(); };

    auto* events = Event::EventService::get();
    events->addListener<Event::kFocusObjectChanged>(this, [this](const std::shared_ptr<Edit::Object>& object) {
        onFocusObject(object);
    });
    // A new scene is treated as a focus change to that scene's focused object. Without a scene or
    // focus the null object makes onFocusObject release the target.
    events->addListener<Event::kSceneChanged>(this, [this](int) {
        const auto& scene = edit->getCurrentScene();
        onFocusObject(scene ? scene->focusObject : nullptr);
    });
    layoutControls();
    paletteControl->selectPalette(selectPaletteName);
}

EffectColorSettingComponent::~EffectColorSettingComponent()
{
    // Listeners go first so that no event reaches a window whose controls are already gone. An
    // open gesture is then committed while the edit service is still at hand, and the controls are
    // destroyed in the reverse order of their creation, before the members of the window they
    // refer to.
    Event::EventService::get()->removeListeners(this);
    endGesture();
    paletteControl.reset();
    hsv.reset();
    circleControl.reset();
    rgb.reset();
    previewControl.reset();
    band.reset();
    title.reset();
    releaseTarget();
}

// Row 0 holds the current colour and row 1 the previous one, the layout setColorNumbers reads
// back.
ColorNumbers EffectColorSettingComponent::getColorNumbers() const
{
    ColorNumbers n{};
    for (size_t k = 0; k < 4; ++k) {
        n[0][k] = state.current[k];
        n[1][k] = state.previous[k];
    }
    return n;
}

// The previous colour is stored directly, while the current one goes through setColor so that hue,
// saturation and value follow. Neither the effect item nor the display is touched here.
void EffectColorSettingComponent::setColorNumbers(const ColorNumbers& n)
{
    ColorFloat4 current{}, previous{};
    for (size_t k = 0; k < 4; ++k) {
        current[k] = float(n[0][k]);
        previous[k] = float(n[1][k]);
    }
    state.previous = previous;
    setColor(current);
}

// The title still names the old target afterwards, so callers follow this with updateTitle.
void EffectColorSettingComponent::releaseTarget()
{
    target.object.reset();
    target.effect.reset();
    target.item = nullptr;
    target.others.clear();
}

// Finds the effect that holds the item by looking for its pointer in the object's effects. If the
// item is not there, the function returns before changing anything and the former target stays.
void EffectColorSettingComponent::setTarget(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemColor* item,
    bool withSelection)
{
    if (!object || !item)
        return;
    std::shared_ptr<Effect::EffectBase> effect;
    for (const auto& e : object->effects)
        if (e && std::find(e->items.begin(), e->items.end(), item) != e->items.end()) {
            effect = e;
            break;
        }
    if (!effect)
        return;
    target.others.clear();
    // Only with this flag are the matching effects of the selection edited too; otherwise the
    // cleared list leaves the one item alone.
    if (withSelection) {
        if (const auto& scene = edit->getCurrentScene())
            target.others = scene->selection.findSameEffects(*scene, *object, effect.get());
    }
    target.object = object;
    target.effect = effect;
    target.item = item;
    // The previous colour starts as the item's own, so swapping later brings back the colour it
    // had when it became the target.
    state.previous = itemColor(*item);
    setColor(state.previous);
    updateTitle();
    updateInputs();
    redrawControls();
    if (auto* windows = Window::WindowService::get())
        windows->showClient(this);
}

// Looks at the object's first effect only and takes its first colour item. If there is none, or
// the window is hidden, the old target is released so that edits cannot reach an object that lost
// the focus.
void EffectColorSettingComponent::onFocusObject(const std::shared_ptr<Edit::Object>& object)
{
    if (!isHidden() && object && !object->effects.empty() && object->effects.front()) {
        for (Effect::EffectItem* item : object->effects.front()->items)
            if (isColorItem(item)) {
                setTarget(object, static_cast<Effect::EffectItemColor*>(item), false);
                updateTitle();
                return;
            }
    }
    if (hasTarget()) {
        releaseTarget();
        updateTitle();
    }
}

void EffectColorSettingComponent::dropRemovedTarget()
{
    // An item whose effect or object left the project takes no colour: what is written into it
    // would show in the window and nowhere else.
    if (hasTarget() && !target.isAlive()) {
        releaseTarget();
        updateTitle();
    }
}

// Brings the window in line with an item that may have changed elsewhere. If the target is gone
// the last colour stays, and the inputs and controls are still refreshed.
void EffectColorSettingComponent::updateFromTarget()
{
    dropRemovedTarget();
    if (hasTarget())
        setColor(itemColor(*target.colorItem()));
    updateInputs();
    redrawControls();
}

void EffectColorSettingComponent::setColor(const ColorFloat4& c) { state.setColor(c); }

// Writes the current colour to the target item and its counterparts in one edit section. Without a
// living target or an edit service it only refreshes the display, so the window still works as a
// plain colour mixer.
void EffectColorSettingComponent::applyColor()
{
    dropRemovedTarget();
    if (!hasTarget() || !edit) {
        updateInputs();
        redrawControls();
        return;
    }
    // The end of the transaction may move the target; what is written here stays alive.
    const ColorItemTarget writing = target;
    Edit::UpdateSection section;
    edit->beginEdit(section);
    section.objectChanged = true;
    section.changedObject = writing.object;
    section.refreshTimeSetting = true;
    section.refreshColorSetting = true;
    auto* undo = edit->getUndoService();
    // During a gesture a step is already recording and already holds the effects, so every write
    // of one drag ends up in the same undo step. Otherwise a step is opened here, and the effects
    // are added before the first byte changes.
    if (undo && !undo->isRecording()) {
        section.openUndoStep();
        writing.addEffectUpdates(*undo);
    }
    const Media::RGB8 b(state.current[0], state.current[1], state.current[2]);
    auto write = [&b](Effect::EffectItemColor& item) {
        item.red = b.r;
        item.green = b.g;
        item.blue = b.b;
        // Once a colour is written, the item no longer counts as having none.
        item.unspecified = false;
    };
    std::vector<const Effect::EffectItem*> written{writing.item};
    write(*writing.colorItem());
    const auto& items = writing.effect->items;
    // The item is present because setTarget found it in this effect, so the index is valid here.
    // Its counterparts are then sought at the same position in the other effects.
    const size_t index = size_t(std::find(items.begin(), items.end(), writing.item) - items.begin());
    for (const auto& other : writing.others) {
        // An effect with too few items is skipped: for index 3 it needs at least four.
        if (!other || other->items.size() <= index)
            continue;
        Effect::EffectItem* candidate = other->items[index];
        // The same position may hold a different item, so kind, name and type must all match
        // before the cast and the write.
        if (candidate->kind != writing.item->kind || candidate->name != writing.item->name || !isColorItem(candidate))
            continue;
        write(*static_cast<Effect::EffectItemColor*>(candidate));
        written.push_back(candidate);
    }
    // Without the settings window's own redraw of these rows, it reloads all of them.
    if (!SettingRows::change)
        section.refreshSettingState = true;
    // The section is ended inside this call, which also receives the list of written items, so all
    // flags of the section must be set before it.
    SettingRows::show(written, [&] { edit->endEdit(section); });
}

// Opens one undo step and records the effects before the first change. A second call while the
// gesture is open does nothing, so a step is not opened twice.
void EffectColorSettingComponent::beginGesture()
{
    auto* undo = edit ? edit->getUndoService() : nullptr;
    if (!hasTarget() || !undo || gestureOpen)
        return;
    undo->openStep();
    target.addEffectUpdates(*undo);
    gestureOpen = true;
}

void EffectColorSettingComponent::endGesture()
{
    // Committed by whoever opened it, even when the target went during the gesture: a step
    // left open would keep every later change from recording its own.
    auto* undo = edit ? edit->getUndoService() : nullptr;
    if (!gestureOpen)
        return;
    // The flag is cleared even if nothing is recording any more, so the next gesture can start.
    // The commit runs only while a step is still open.
    gestureOpen = false;
    if (undo && undo->isRecording())
        undo->commit();
}

// Does nothing when both colours are equal in bytes, which avoids an empty undo step. Without a
// target the two colours are still exchanged, but no step is recorded.
void EffectColorSettingComponent::swapPrevious()
{
    if (ColorState::sameBytes(state.previous, state.current))
        return;
    auto* undo = edit ? edit->getUndoService() : nullptr;
    const bool recording = hasTarget() && undo;
    if (recording) {
        // The step is opened before anything changes and takes in the window's colour pair as well
        // as the effects, so undoing restores both. applyColor then sees a recording in progress
        // and does not open a second step.
        undo->openStep();
        undo->addColorSetting(*this);
        target.addEffectUpdates(*undo);
    }
    // A copy is needed because the next line overwrites the previous colour.
    const ColorFloat4 old = state.previous;
    state.previous = state.current;
    setColor(old);
    applyColor();
    if (recording && undo->isRecording())
        undo->commit();
}

void EffectColorSettingComponent::updateTitle()
{
    if (!title)
        return;
    if (hasTarget()) {
        title->label().text = target.getTitle();
        title->label().textBrush = &brush(Window::StyleBrushTable::kText);
    } else {
        title->title = u"色設定";
        title->updateTitle();
    }
    title->draw();
}

// Refreshes the numbers only; drawing them is left to redrawControls, so callers run this first.
void EffectColorSettingComponent::updateInputs()
{
    rgb->updateValues();
    hsv->updateValues();
}

void EffectColorSettingComponent::redrawControls()
{
    previewControl->draw();
    rgb->draw();
    circleControl->draw();
    hsv->draw();
}

// Lists the colour items of all effects of the focused object, unlike a focus change, which
// considers the first effect only. The result is empty when nothing is focused or no colour item
// exists.
std::vector<Window::MenuEntry> EffectColorSettingComponent::targetMenu()
{
    std::vector<Window::MenuEntry> menu;
    const auto& scene = edit ? edit->getCurrentScene() : nullptr;
    const auto object = scene ? scene->focusObject : nullptr;
    if (!object)
        return menu;
    for (const auto& effect : object->effects) {
        if (!effect)
            continue;
        for (Effect::EffectItem* item : effect->items) {
            if (!isColorItem(item))
                continue;
            ColorItemTarget entry;
            entry.object = object;
            entry.effect = effect;
            entry.item = item;
            auto* colour = entry.colorItem();
            // The check mark compares pointers, so it marks the very item being edited. When the
            // entry is chosen, setTarget looks for the item in the object's effects again and
            // ignores it if it is no longer there.
            menu.push_back(checkItem(entry.getTitle(), colour == target.item, [this, object, colour] {
                setTarget(object, colour, false);
                updateTitle();
            }));
        }
    }
    return menu;
}

// Two different hints explain why no menu opens: no focused object, or a focused object without
// colour items.
void EffectColorSettingComponent::showTargetMenu()
{
    const auto& scene = edit ? edit->getCurrentScene() : nullptr;
    if (!scene || !scene->focusObject) {
        Window::ToolTips::showAtCursor(u"設定対象のオブジェクトをフォーカスすると表示されます", 3000);
        return;
    }
    const auto menu = targetMenu();
    if (menu.empty()) {
        Window::ToolTips::showAtCursor(u"色の設定対象項目がありません", 3000);
        return;
    }
    showPopup(menu);
}

void EffectColorSettingComponent::pickScreenColor()
{
    // The callback is set before the pick starts. It restores the title first, even when no colour
    // comes back, because the prompt below has replaced it.
    title->onColorPick = [this](const Window::PickedColor* picked) {
        updateTitle();
        if (!picked)
            return;
        setColor({float(picked->r) / 255.0f, float(picked->g) / 255.0f, float(picked->b) / 255.0f, 1.0f});
        applyColor();
    };
    title->label().text = translated(Translate::TranslateService::Message, u"マウスクリックで色を取得");
    title->label().textBrush = &brush(Window::StyleBrushTable::kText);
    title->draw();
    // Where the screen cannot be read (native Wayland) the window system ends the pick
    // without a colour: the title comes back and nothing changes.
    if (mouseService)
        mouseService->beginColorPick(title.get());
}

void EffectColorSettingComponent::setCircleAngle(int32_t degrees)
{
    colorCircleAngle = std::clamp(degrees, 0, 360);
    // The stored image was drawn for the old angle, so it is discarded before the redraw.
    circleControl->invalidateImage();
    circleControl->draw();
}

void EffectColorSettingComponent::addWindowMenu(std::vector<Window::MenuEntry>& menu)
{
    Window::MenuEntry options = menuItem(u"オプション", {});
    options.submenu.push_back(menuItem(u"カラーサークルの基準角度", [this] {
        Dialog::InputIntegerDialog dialog;
        dialog.title = u"カラーサークルの基準角度";
        auto* row = dialog.addInteger(u"基準角度", colorCircleAngle, 0, 360);
        // The row's value is used only if the dialog reports success; otherwise the angle stays.
        if (dialog.create())
            setCircleAngle(row->value);
    }));
    menu.push_back(std::move(options));
    WindowClient::addWindowMenu(menu);
}

// Places the preview and number inputs in an upper row and the circle and palette side by side
// below. With height 24, margin 4 and a window of 400 by 300, top is 32 and the preview is 80
// pixels square.
void EffectColorSettingComponent::layoutControls()
{
    const int32_t h = itemHeight, m = margin, w = clientRect.width, ht = clientRect.height;
    title->setAnchors(0, 0, 0, h);
    band->setAnchors(0, h, 0, std::max(m, 1));
    const int32_t top = h + 2 * m;
    const int32_t r = 3 * (h + 2) + 2;
    previewControl->setAnchors(m, top, r, r);
    // The width left beside the preview is shared by the two inputs: (400 - 12 - 80) / 2 gives 154
    // each in the example.
    const int32_t half = std::max(1, (w - 3 * m - r) / 2);
    const auto& valueFont = Control::styleFont(Resource::ResourceService::kFontEditControl);
    const int32_t need = int32_t(Resource::TextLayout::getSize(valueFont, u"-999.0")) + h + h;
    // If half the space cannot hold the widest number text plus two item heights, the RGB input
    // takes the whole rest of the row and the HSV input gets no place.
    if (half < need) {
        rgb->setAnchors(m + r, top, -m, r);
        hsv->setAnchors(-1, -1, -1, -1);
    } else {
        rgb->setAnchors(m + r, top, half, r);
        hsv->setAnchors(-(m + half), top, half, r);
    }
    const int32_t top2 = top + m / 2 + m + r;
    // The squares are limited by both half the width and the height left over. In the example top2
    // is 118, so side is the smaller of 196 and 180, and the palette starts at 186. The lower
    // limit of 1 keeps the size positive in a tiny window.
    const int32_t side = std::max(1, std::min((w - 2 * m) / 2, ht - m / 2 - top2));
    circleControl->setAnchors(m / 2, top2, side, side);
    paletteControl->setAnchors(m / 2 + m + side, top2, side, side);
    controls.updateLayout();
}

void EffectColorSettingComponent::draw()
{
    drawPane(controls, [this] {
        fillRectangle(0, 0, clientRect.width, clientRect.height, brush(Window::StyleBrushTable::kGrouping));
    });
}

void EffectColorSettingComponent::recreateInstance()
{
    System::Singleton<EffectColorSettingComponent>::recreateInstance(
        "System::Singleton<class Component::EffectColorSettingComponent>::recreateInstance",
        [](EffectColorSettingComponent& pane) { pane.setVisible(true); });
}

// --- the preview ---

EffectColorPreviewControl::EffectColorPreviewControl(EffectColorSettingComponent& window,
    Window::ControlContainer& parent)
    : WindowControlRenderTarget(parent, 0, 0, 1, 1), window(window)
{
}

// The swatch is the lower right corner from three quarters on, so in an 80 pixel control it begins
// at 60. draw uses the same integer formula, which keeps the clickable area and the painted one
// together.
bool EffectColorPreviewControl::onSwatch(int32_t x, int32_t y) const
{
    return x >= fullRect.width * 3 / 4 && y >= fullRect.height * 3 / 4;
}

void EffectColorPreviewControl::onMouseMove(int32_t x, int32_t y)
{
    const bool over = onSwatch(x, y);
    // Redraws only when the pointer enters or leaves the swatch, not on each movement.
    if (over != hover) {
        hover = over;
        draw();
    }
}

void EffectColorPreviewControl::onMouseLeave()
{
    hover = false;
    draw();
}

void EffectColorPreviewControl::onLButtonDown(int32_t x, int32_t y)
{
    if (onSwatch(x, y))
        window.swapPrevious();
}

void EffectColorPreviewControl::draw()
{
    Control::ControlScope scope(*this);
    if (scope.empty())
        return;
    const int32_t w = fullRect.width, h = fullRect.height;
    const ColorState& s = window.colors();
    auto solid = [](const ColorFloat4& c) { return Platform::Brush::solid({c[0], c[1], c[2], c[3]}); };
    auto grey = [](const ColorFloat4& c) {
        const float g = ColorState::contrastGrey(c);
        return Platform::Brush::solid({g, g, g, 1.0f});
    };
    auto frame = [this](float x0, float y0, float x1, float y1, const Platform::Brush& b, float width) {
        const Platform::DrawPoint box[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        drawPath(box, 4, b, width);
    };
    // The current colour stops 3 pixels short of the right and bottom edges, so the swatch painted
    // over it later sticks out at the corner.
    fillRectangle(0, 0, w - 3, h - 3, solid(s.current));
    frame(0.5f, 0.5f, float(w - 3) - 0.5f, float(h - 3) - 0.5f, grey(s.current), 1.0f);
    const int32_t sx = w * 3 / 4, sy = h * 3 / 4;
    fillRectangle(sx, sy, w, h, solid(s.previous));
    // The outline is inset by half its width, 0.75 for a stroke of 1.5, so that it stays inside
    // the swatch and is not cut off at the control's edge.
    frame(float(sx) + 0.75f, float(sy) + 0.75f, float(w) - 0.75f, float(h) - 0.75f, grey(s.previous), 1.5f);
    if (hover) {
        // The wider edge stroke goes first and the narrower hover stroke over it, leaving half a
        // pixel of the edge colour visible on either side.
        frame(float(sx + 1), float(sy + 1), float(w - 1), float(h - 1),
            brush(styleBrushIndex("AnchorEdge")), 3.0f);
        frame(float(sx + 1), float(sy + 1), float(w - 1), float(h - 1),
            brush(styleBrushIndex("AnchorHover")), 2.0f);
    }
}

} // namespace Component
