/*
 * Turns the focused object's effects into a scrolled stack of blocks and keeps it in step with the
 * frame, the scene and edits. A new target passes through section selection, block building,
 * layout and scrolling in that order, because the rows show the selected section and the scroll
 * limit needs the laid-out height. The edit hooks mostly leave marks: no blocks, a section count
 * of 0, or the stale flag. The objects-changed event that follows reads those marks in
 * onObjectChanged and rebuilds, refreshes or repaints as they require. While the pane is hidden,
 * painting and row refreshes are skipped, and setVisible makes up for them.
 */
#include "component/SettingComponent.h"

#include <algorithm>
#include <utility>

#include "component/EffectItemBaseControl.h"
#include "component/EffectItemSelectControl.h"
#include "component/EffectSetting.h"
#include "component/SettingHeader.h"
#include "component/SettingRows.h"
#include "control/DisplayControls.h"
#include "control/ScrollBarControl.h"
#include "control/SliderInputControl.h"
#include "dialog/SliderSettingDialog.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "effect/AnchorEffectBase.h"
#include "system/Singleton.h"
#include "system/SettingService.h"
#include "system/TranslateService.h"
#include "system/StyleMetrics.h"
#include "window/Menu.h"
#include "window/ListBox.h"
#include "window/StyleBrushTable.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace Component {

namespace {

// Null when there is no edit service or no current scene, so callers test it. The pointer does not
// own the scene and is fetched afresh for each use rather than kept.
Edit::Scene* currentScene()
{
    auto* edit = Edit::EditService::get();
    return edit ? edit->getCurrentScene().get() : nullptr;
}

} // namespace

SettingComponent::SettingComponent()
    : WindowClientRenderTarget(u"オブジェクト設定", "Window.setting", System::StartupTables::objectSettingPlacement,
          Window::WindowClient::kDetachable)
{
    // The defaults here repeat the member initialisers in the header; a change to one needs the
    // same change to the other.
    static constexpr System::Config::IntMember<SettingComponent> kKeys[] = {
        {"SectionViewMode", &SettingComponent::sectionViewMode, 2},
        {"SlideMouseHidden", &SettingComponent::slideMouseHidden, 0},
        {"SliderButtonHidden", &SettingComponent::sliderButtonHidden, 0},
        {"SliderCursorHidden", &SettingComponent::sliderCursorHidden, 0},
        {"SliderMoveMode", &SettingComponent::sliderMoveMode, 1},
        {"SliderMoveRatio", &SettingComponent::sliderMoveRatio, 100},
        {"DisplayPositionByFrame", &SettingComponent::displayPositionByFrame, 0},
        {"SliderDirectMove", &SettingComponent::sliderDirectMove, 0},
    };
    parameters = System::Config::bindInts(config, *this, kKeys);
    config.load(System::Config::userDocument());
    saver = std::make_unique<System::Config::SectionSaver>(config, System::Config::userDocument());
    // The ratio just read from the configuration is held to 1..1000 before any slider uses it: a
    // stored 0 becomes 1, a stored 5000 becomes 1000.
    sliderMoveRatio = std::clamp(sliderMoveRatio, 1, 1000);

    headerHeight = Setting::SettingService::get()->layout().findValue("SettingHeaderHeight").toInt();
    rowHeight = EffectItemBaseControl::rowHeight();
    const int32_t s = Setting::scrollBarSize > 0 ? Setting::scrollBarSize : 20;
    headerControl = std::make_unique<SettingHeader>(controls, *this, headerHeight);
    blockArea = std::make_unique<Control::LayoutControl>(controls, 0, headerHeight, -s, 0);
    // The container keeps pointers to blockArea's rectangles, so blockArea must outlive it; the
    // destructor takes them down in that order.
    blockContainer = std::make_unique<Window::ControlContainer>(this, &blockArea->fullRect);
    blockContainer->clipRect = &blockArea->visibleRect;
    blockContainer->holder = blockArea.get();
    scroll = std::make_unique<Control::ScrollBarControl>(controls, -s, 0, s, 0);
    scroll->step = 2 * rowHeight;
    acceptsRightButton = true;
    acceptsWheelEvents = true;
    acceptsContextMenu = true;

    scroll->onPosition = [this](Control::ScrollBarControl&, int32_t p, int32_t) { scrollTo(p); };
    eventService->addListener<Event::kFrameChanged>(this, [this](int frame) { onFrameChanged(frame); });
    eventService->addListener<Event::kFocusObjectChanged>(this, [this](const Event::ObjectRef& o) { setTargetObject(o); });
    eventService->addListener<Event::kObjectsChanged>(this, [this](const Event::ObjectRef& o) { onObjectChanged(o); });
    // The target comes first, so that the frame is applied to the new scene's object. When the
    // object is unchanged setTargetObject returns at once, and onFrameChanged still brings the
    // rows to the scene's frame.
    eventService->addListener<Event::kSceneChanged>(this, [this](int) {
        if (auto* scene = currentScene()) {
            setTargetObject(scene->focusObject);
            onFrameChanged(scene->cursorFrame);
        }
    });
    // The rows keep their labels and choices as built, so a new language builds them again.
    languageHandler = Translate::TranslateService::addLanguageChangedHandler([this] { refreshAfterOption(); });
}

SettingComponent::~SettingComponent()
{
    // The language handler and the event listeners capture this pane, so they are removed before
    // any control they would reach is destroyed.
    Translate::TranslateService::removeLanguageChangedHandler(languageHandler);
    eventService->removeListeners(this);
    // The preview was given a raw pointer to the target object; it is withdrawn before the pane
    // lets go of the object.
    Effect::AnchorEffectBase::setShownKeyPoint(nullptr, 0);
    // Blocks were built on blockContainer by reference, so they go before it.
    blocks.clear();
    scroll.reset();
    blockContainer.reset();
    blockArea.reset();
    headerControl.reset();
    saver.reset();
}

std::u16string SettingComponent::getTitle() const { return Window::menuText(u"オブジェクト設定"); }

void SettingComponent::recreateInstance()
{
    // The effect clipboard is kept while the program runs: a pane rebuilt to float, to dock
    // again or for a new style still pastes what was cut or copied before.
    auto held = std::move(clipboard);
    System::Singleton<SettingComponent>::recreateInstance(
        "System::Singleton<class Component::SettingComponent>::recreateInstance", [&held](SettingComponent& pane) {
            // Handed over ahead of the window service check, so the clipboard survives even when
            // that check returns early.
            pane.clipboard = std::move(held);
            auto* windows = pane.WindowClient::service;
            if (!windows)
                return;
            if (pane.isHidden()) {
                windows->showClient(&pane);
            } else {
                // Shown again, it takes the focused object as its target as any showing does.
                pane.setVisible(true);
                windows->updateLayout();
            }
        });
}

void SettingComponent::setVisible(bool visibleNow)
{
    // Read before the base class changes the visibility; afterwards the change from hidden to
    // shown could no longer be told.
    const bool appearing = visibleNow && isHidden();
    auto* scene = currentScene();
    // Hidden, the rows were not refreshed as the frame moved: the section is found before
    // the pane draws, so that what shows and what a typed value lands on is the current one.
    if (appearing && scene && targetObject == scene->focusObject)
        selectSectionAtFrame(scene->cursorFrame);
    WindowClient::setVisible(visibleNow);
    if (!scene)
        return;
    // An unchanged target makes setTargetObject below return at once, so rows that missed
    // refreshes while hidden are brought up to date here.
    if (appearing && targetObject && targetObject == scene->focusObject) {
        updateItemControls();
        headerControl->update();
    }
    setTargetObject(scene->focusObject);
}

void SettingComponent::applySliderOptions(Control::SliderInputControl& slider, bool markValue) const
{
    // Without markValue the slider's own cursor setting is left as it was. The options are stored
    // as "hidden" flags, so 0 means shown.
    if (markValue)
        slider.showPositionCursor = sliderCursorHidden == 0;
    slider.hideMouse = slideMouseHidden != 0;
    slider.hideButtons = sliderButtonHidden != 0;
}

int32_t SettingComponent::currentFrame() const
{
    auto* scene = currentScene();
    return scene ? scene->cursorFrame : 0;
}

// Finds the section by counting the boundaries at or before the frame; sections holds ascending
// offsets from object.start. With start 100, end 200 and boundaries 30 and 60, frame 150 has
// offset 50, which gives section 1, running from 130 for 30 frames.
SectionState SettingComponent::sectionAt(const Edit::Object& object, int32_t frame, int32_t viewMode)
{
    const auto& b = object.sections;
    const int32_t n = int32_t(b.size());
    SectionState state;
    // At least 1 for any object, which leaves 0 free as the mark resetSectionDisplay sets to ask
    // for a new selection.
    state.sectionCount = n + 1;
    // upper_bound puts a frame lying exactly on a boundary into the section that starts there:
    // offset 30 with boundaries 30 and 60 gives 1, not 0.
    const int32_t s = int32_t(std::upper_bound(b.begin(), b.end(), frame - object.start) - b.begin());
    int32_t length;
    if (n == 0)
        length = object.end - object.start;
    else if (s == 0)
        length = b[0];
    else if (s < n)
        length = b[size_t(s)] - b[size_t(s) - 1];
    else
        length = object.end - b[size_t(n) - 1] - object.start;
    const int32_t sectionStart = s == 0 ? object.start : object.start + b[size_t(s) - 1];
    // Past the middle of the section the key point at its end is the nearer one. For the section
    // from 130 with length 30 the middle is 145: frame 145 still gives 1, frame 146 gives 2.
    state.nearestKeyPoint = frame > sectionStart + length / 2 ? s + 1 : s;
    // Mode 2 shows the section itself; the other modes show the nearest key point, so at frame 150
    // of the example mode 2 gives 1 and mode 1 gives 2.
    state.shownIndex = viewMode == 2 ? s : state.nearestKeyPoint;
    return state;
}

// Must run before rows are built or refreshed for a frame. Without a target the section keeps its
// last value and the preview's key point is withdrawn.
void SettingComponent::selectSectionAtFrame(int32_t frame)
{
    if (targetObject)
        section = sectionAt(*targetObject, frame, sectionViewMode);
    // The preview's handles of a moving object stand on the key point the rows show.
    Effect::AnchorEffectBase::setShownKeyPoint(targetObject.get(), section.shownIndex);
}

// Leaves the pane without blocks on purpose: the next onObjectChanged sees the empty list and
// builds them. The stale mark makes that call repaint in full even inside a RowDrawn scope.
void SettingComponent::clearBlocks()
{
    dropBlocks();
    stale = true;
}

// The item is remembered rather than its row, since the row is destroyed here. A second call with
// no blocks left, as when buildBlocks follows clearBlocks, keeps the item already remembered.
void SettingComponent::dropBlocks()
{
    if (Window::ListBox::isOpen())
        for (const auto& block : blocks)
            for (const auto& c : block->controls)
                if (const auto* list = dynamic_cast<const EffectItemSelectBase*>(c.get());
                    list && Window::ListBox::owner() == list)
                    openListItem = c->getItem();
    blocks.clear();
}

void SettingComponent::keepOpenList()
{
    // Taken and cleared in one step, so one rebuild reopens the list at most once and a hidden
    // pane forgets it.
    const Effect::EffectItem* item = std::exchange(openListItem, nullptr);
    if (!item || isHidden())
        return;
    // A choice that builds the rows anew (a wheel notch, say) leaves the list open as any
    // other choice does: the next notch applies the next entry.
    for (const auto& block : blocks)
        if (auto* list = dynamic_cast<EffectItemSelectBase*>(block->findItemControl(item))) {
            list->openList();
            return;
        }
}

void SettingComponent::findPointedControl()
{
    if (!isHidden() && mouseService)
        mouseService->refreshHover(blockContainer->window());
}

// Effects become blocks in list order. An output never gets a block of its own; directly after an
// input it becomes that input's companion. The list input, output, filter thus gives two blocks.
void SettingComponent::buildBlocks()
{
    dropBlocks();
    if (!targetObject)
        return;
    const auto& effects = targetObject->effects;
    for (size_t i = 0; i < effects.size(); ++i) {
        const auto& e = effects[i];
        if (e->type == Effect::EffectBase::kOutput)
            continue;
        std::shared_ptr<Effect::EffectBase> companion;
        if (e->type == Effect::EffectBase::kInput && i + 1 < effects.size() &&
            effects[i + 1]->type == Effect::EffectBase::kOutput)
            companion = effects[i + 1];
        blocks.push_back(std::make_unique<EffectSetting>(*this, *blockContainer, e, companion));
    }
}

// Stacks the blocks from the top and records their total height in contentHeight, which scrollTo
// and fillBlank rely on. A folded block takes up its header's height alone.
void SettingComponent::layoutBlocks()
{
    contentHeight = 0;
    int32_t y = 0;
    for (auto& block : blocks) {
        int32_t h = block->headerHeight();
        if (!block->folded())
            for (auto& c : block->controls) {
                c->setAnchors(0, h, 0, c->anchorH);
                // A row narrower than the full width does not advance h, so the next row lands on
                // the same line beside it; the line ends with the row that reaches the right edge.
                if (c->rightFraction >= 1.0f)
                    h += c->anchorH;
            }
        block->setAnchors(0, y, 0, h);
        y += h;
        contentHeight = y;
    }
    blockContainer->updateLayout();
}

// An eighth of the pane's height, held between one and four rows. With rows of 20, a height of 400
// gives 50, a height of 1000 gives 80 instead of 125, and a height of 100 gives 20 instead of 12.
int32_t SettingComponent::bottomMargin(int32_t height, int32_t rowHeight)
{
    if (4 * rowHeight < height / 8)
        return 4 * rowHeight;
    if (height / 8 < rowHeight)
        return rowHeight;
    return height / 8;
}

void SettingComponent::fillBlank()
{
    const int32_t bottom = blockArea->fullRect.y + blockArea->fullRect.height;
    // The lower edge of the scrolled content, but never above the block area. With the area at 30,
    // 370 high, and 200 of content unscrolled, the strip from 230 to 400 is painted; content
    // reaching past the bottom leaves nothing to paint.
    const int32_t top = std::max(blockArea->fullRect.y, blockArea->fullRect.y + contentHeight - position);
    // The pane draws from its own corner: a docked pane's corner is not the window's.
    const int32_t x = blockArea->fullRect.x - clientRect.x;
    if (top < bottom)
        fillRectangle(x, top - clientRect.y, x + blockArea->fullRect.width, bottom - clientRect.y,
            brush(Window::StyleBrushTable::kBackground));
}

// Clamps the position, passes it to the bar and the container, then repaints all but the header,
// which does not scroll. contentHeight must be current, so layoutBlocks comes first after any
// change of rows.
void SettingComponent::scrollTo(int32_t requested)
{
    const int32_t height = clientRect.height;
    const int32_t margin = bottomMargin(height, rowHeight);
    // With content 600, header 30, rows of 20 and a pane height of 400 the margin is 50 and the
    // largest position 280. The bar's range then ends at 280 + 370 = 650, exactly its total.
    // Content that fits gives 0.
    const int32_t largest = std::max(0, contentHeight + headerHeight + margin - height);
    position = std::clamp(requested, 0, largest);
    scroll->setTotal(0, contentHeight + margin);
    scroll->setRange(position, position + height - headerHeight);
    blockContainer->scrollY = position;
    blockContainer->updateLayout();
    // Position and layout are already updated, so a hidden or empty pane skips just the painting.
    if (isHidden() || clientRect.width <= 0 || clientRect.height <= 0)
        return;
    DrawScope scope(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
        clientRect.y + clientRect.height, true);
    fillBlank();
    scroll->draw();
    for (auto& block : blocks)
        block->draw();
}

// Neither clamps the scroll position nor paints; setTargetObject follows it with scrollTo, resize
// and draw.
void SettingComponent::rebuildBlocks()
{
    selectSectionAtFrame(currentFrame());
    buildBlocks();
    layoutBlocks();
}

// An empty reference clears the pane. The same object again does nothing, so a change within the
// object has to come through onObjectChanged or onFrameChanged.
void SettingComponent::setTargetObject(const Edit::ObjectRef& object)
{
    if (object == targetObject)
        return;
    // A list left open belongs to the old object's item and must not be looked up among the new
    // rows.
    openListItem = nullptr;
    targetObject.reset();
    Effect::AnchorEffectBase::setShownKeyPoint(nullptr, 0);
    // With no content the scroll range shrinks to 0, so the old object's position does not carry
    // over.
    contentHeight = 0;
    blocks.clear();
    scrollTo(0);
    if (object) {
        targetObject = object;
        rebuildBlocks();
        scrollTo(0);
    }
    resize();
    draw();
    headerControl->update();
}

void SettingComponent::updateItemControls()
{
    if (!targetObject || isHidden())
        return;
    DrawScope scope(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
        clientRect.y + clientRect.height, true);
    for (auto& block : blocks)
        for (auto& c : block->controls)
            c->refresh();
}

// The section is chosen before the rows refresh, since they show it. While the pane is hidden the
// rows are left alone, but the section and the gauge's frame still move on.
void SettingComponent::onFrameChanged(int32_t frame)
{
    if (!targetObject)
        return;
    selectSectionAtFrame(frame);
    updateItemControls();
    headerControl->gauge().currentFrame = frame;
    headerControl->gauge().draw();
}

// Does the work the edit hooks asked for. An empty reference stands for a change to no particular
// object and is handled like a change to the target.
void SettingComponent::onObjectChanged(const Edit::ObjectRef& object)
{
    if (!targetObject || (object && object != targetObject))
        return;
    // A layer of -1 makes the pane give up the object, which also releases its reference to it.
    if (targetObject->layer == -1) {
        setTargetObject({});
        return;
    }
    if (blocks.empty()) {
        selectSectionAtFrame(currentFrame());
        buildBlocks();
        layoutBlocks();
        resize();
    }
    // Reached with 0 after resetSectionDisplay. When the blocks were just rebuilt above, the
    // section has been selected already and this step is skipped.
    if (section.sectionCount == 0) {
        selectSectionAtFrame(currentFrame());
        updateItemControls();
    }
    headerControl->update();
    // A row's own value change is on screen already; painting every block again would cost
    // each step of a drag as much as a whole pane.
    if (rowDrawn && !stale)
        return;
    // Painting comes before the list is reopened, so the list opens from a row that is already
    // laid out and drawn.
    draw();
    keepOpenList();
}

// Reloads the blocks without painting them; the stale mark leaves that to the next
// onObjectChanged, even within a RowDrawn scope.
void SettingComponent::refreshState()
{
    if (!targetObject)
        return;
    stale = true;
    for (auto& block : blocks)
        block->reloadState();
}

// Empty until SettingBindings points it at showRowsChange, and emptied again when the bindings go.
SettingRows::Change SettingRows::change;

// The commit runs even when the pane is hidden or has no row for the items; only the reloading and
// drawing of rows depends on those.
void SettingComponent::showRowsChange(const std::vector<const Effect::EffectItem*>& written,
    const std::function<void()>& commit)
{
    {
        // Holds rowDrawn during the commit alone, so an onObjectChanged it sets off stops before
        // the full repaint unless the rows went stale.
        const RowDrawn drawn(*this);
        commit();
    }
    if (isHidden())
        return;
    // Looked up after the commit, because the commit may have replaced the blocks and their rows.
    for (const auto& block : blocks)
        for (const Effect::EffectItem* item : written)
            if (auto* row = block->findItemControl(item)) {
                row->reload();
                row->draw();
            }
}

void SettingComponent::clearHighlight()
{
    const Effect::EffectBase* marked = highlightedEffect;
    if (!marked)
        return;
    // Cleared before the block is drawn, so that the drawing no longer finds its effect
    // highlighted. The old pointer is then merely compared, not followed.
    highlightedEffect = nullptr;
    for (auto& block : blocks)
        if (block->effect.get() == marked)
            block->draw();
}

// Moves the block within the pane's own list; the effect order, the layout and the screen are not
// touched here. The first block going up, the last going down, or an unknown block changes
// nothing.
void SettingComponent::swapBlocks(const EffectSetting& block, bool up)
{
    const auto at = std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) { return b.get() == &block; });
    if (at == blocks.end())
        return;
    if (up && at != blocks.begin())
        std::iter_swap(at, at - 1);
    else if (!up && at + 1 != blocks.end())
        std::iter_swap(at, at + 1);
}

void SettingComponent::showSliderSettingDialog()
{
    // The dialog edits copies, so a cancelled dialog leaves the options as they were.
    int32_t mode = sliderMoveMode, ratio = sliderMoveRatio;
    Dialog::SliderSettingDialog dialog;
    if (!dialog.show(mode, ratio))
        return;
    sliderMoveMode = mode;
    sliderMoveRatio = ratio;
    refreshAfterOption();
}

void SettingComponent::toggleAllFolds()
{
    if (!targetObject)
        return;
    // What shows decides: an output's mark, folded with its input's block, is never seen.
    const bool anyOpen = std::any_of(blocks.begin(), blocks.end(), [](const auto& b) { return !b->folded(); });
    // Outputs are written too, which keeps their marks equal to those of the blocks they show in.
    // If one block of three is open, the first call folds all three and the next opens them.
    for (const auto& e : targetObject->effects)
        e->hidden = anyOpen;
    for (auto& block : blocks)
        block->buildRows();
    layoutBlocks();
    resize();
    draw();
}

// Rows take up options and labels when they are built, so they are built anew instead of
// refreshed. The scroll position is kept as far as the new height allows.
void SettingComponent::refreshAfterOption()
{
    selectSectionAtFrame(currentFrame());
    buildBlocks();
    layoutBlocks();
    resize();
    draw();
}

void SettingComponent::draw()
{
    if (isHidden() || clientRect.width <= 0 || clientRect.height <= 0)
        return;
    // Cleared only past the visibility check: a hidden pane stays stale and still owes a full
    // repaint.
    stale = false;
    DrawScope scope(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
        clientRect.y + clientRect.height, true);
    headerControl->draw();
    fillBlank();
    scroll->draw();
    for (auto& block : blocks)
        block->draw();
    findPointedControl();
}

// Scrolling to the same position clamps it again for the new size and repaints. In the example of
// content 600 and header 30, growing the pane from 400 to 600 lowers the largest position from 280
// to 105.
void SettingComponent::resize()
{
    controls.updateLayout();
    scrollTo(position);
}

void SettingComponent::onRButtonDown(int32_t x, int32_t y)
{
    panOrigin = position;
    // Measured from the press point: the list follows the pointer from where it was grasped.
    mouseService->beginDrag(x, y, Platform::CursorShape::SizeAll);
}

// dy counts from the press point, so it is taken from the position held at the press, not from the
// current one. Pressed at position 100 and dragged down 30, the list scrolls to 70.
void SettingComponent::onMouseDrag(int32_t, int32_t dy) { scrollTo(panOrigin - dy); }

void SettingComponent::onMouseWheel(int32_t x, int32_t y, int16_t delta) { scroll->onMouseWheel(x, y, delta); }

void SettingComponent::addWindowMenu(std::vector<Window::MenuEntry>& menu)
{
    Window::MenuEntry options;
    options.text = Window::menuText(u"オプション");
    Window::MenuEntry sections;
    sections.text = Window::menuText(u"区間表示");
    struct Mode {
        const char16_t* text;
        int32_t value;
    };
    for (const Mode m : {Mode{u"区間表示しない", 0}, Mode{u"区間表示する", 2}, Mode{u"2点間のみ表示", 1}}) {
        Window::MenuEntry e;
        e.text = Window::menuText(m.text);
        e.radio = true;
        e.checked = sectionViewMode == m.value;
        // The value is copied into the action, which runs after the loop variable is gone.
        e.action = [this, value = m.value] {
            sectionViewMode = value;
            refreshAfterOption();
            // The empty reference tells all listeners of object changes, not just this pane, that
            // the section display has changed.
            eventService->list<Event::kObjectsChanged>().fire(Event::ObjectRef{});
        };
        sections.submenu.push_back(std::move(e));
    }
    options.submenu.push_back(std::move(sections));
    struct Flip {
        const char16_t* text;
        int32_t SettingComponent::*member;
        int32_t markedWhen;
    };
    // markedWhen is the stored value at which the entry is ticked. Entries worded as "show" sit on
    // "hidden" flags and so use 0: the buttons' entry is ticked while sliderButtonHidden is 0, and
    // choosing it stores 1.
    static constexpr Flip kFlips[] = {
        {u"スライダーをクリックした位置に移動", &SettingComponent::sliderDirectMove, 1},
        {u"スライダーの増減ボタンを表示", &SettingComponent::sliderButtonHidden, 0},
        {u"スライダーの値の位置を表示", &SettingComponent::sliderCursorHidden, 0},
        {u"スライド時にマウスを移動しない", &SettingComponent::slideMouseHidden, 1},
        {u"再生位置をフレーム番号で表示", &SettingComponent::displayPositionByFrame, 1},
    };
    options.submenu.push_back(Window::MenuEntry::line());
    Window::MenuEntry amount;
    amount.text = Window::menuText(u"スライダーの移動量の設定");
    amount.action = [this] { showSliderSettingDialog(); };
    options.submenu.push_back(std::move(amount));
    options.submenu.push_back(Window::MenuEntry::line());
    for (const Flip& f : kFlips) {
        Window::MenuEntry e;
        e.text = Window::menuText(f.text);
        e.checked = this->*f.member == f.markedWhen;
        e.action = [this, member = f.member] {
            this->*member = this->*member ? 0 : 1;
            refreshAfterOption();
        };
        options.submenu.push_back(std::move(e));
    }
    menu.push_back(std::move(options));
    WindowClientRenderTarget::addWindowMenu(menu);
}

} // namespace Component
