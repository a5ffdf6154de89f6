#include "component/PreviewAnchorBinding.h"

#include <string_view>
#include <utility>

#include "anchor/AnchorDraw.h"
#include "anchor/GridLines.h"
#include "component/PreviewEditComponent.h"
#include "component/SettingComponent.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "effect/AnchorEffectBase.h"
#include "platform/ui/InputMessage.h"
#include "platform/ui/KeyMap.h"
#include "system/EventService.h"
#include "system/Singleton.h"
#include "window/StyleBrushTable.h"
#include "window/StyleIconTable.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

namespace Component {

namespace {

PreviewAnchorBinding* running = nullptr;

uint32_t heldModifiers()
{
    uint32_t modifiers = 0;
    if (Platform::isKeyDown(Platform::VirtualKey::kShift))
        modifiers |= Anchor::AnchorControl::kShift;
    if (Platform::isKeyDown(Platform::VirtualKey::kControl))
        modifiers |= Anchor::AnchorControl::kControl;
    return modifiers;
}

// The style colour of a handle by its name in the window's brush table.
const Platform::Brush& namedBrush(PreviewVideoControl& picture, std::string_view key)
{
    const auto& entries = Window::StyleBrushTable::entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (key == entries[i].key)
            return picture.brush(i);
    return picture.brush(Window::StyleBrushTable::kText);
}

} // namespace

PreviewAnchorBinding* PreviewAnchorBinding::get() { return running; }

PreviewAnchorBinding::PreviewAnchorBinding()
    : host(nullptr,
          [this] {
              if (current)
                  current->area.owner.drawPicture();
          }),
      anchors(std::make_unique<Anchor::AnchorControl>(host))
{
    running = this;
    auto& hooks = previewAnchorHooks();
    hooks.handOver = [](Anchor::AnchorList& rendered, Anchor::AnchorList& handOver) {
        // A list the picture did not take is dropped; the render keeps an empty one.
        handOver.clear();
        std::swap(handOver.items, rendered.items);
    };
    hooks.takeOver = [this](Anchor::AnchorList& handOver, Anchor::AnchorList&) {
        auto list = std::make_unique<Anchor::AnchorList>();
        std::swap(list->items, handOver.items);
        anchors->setAnchorList(std::move(list));
    };
    hooks.clear = [this](Anchor::AnchorList&) { anchors->setAnchorList(nullptr); };
    hooks.project = [this](Anchor::AnchorList&, PreviewVideoControl& picture) {
        follow(picture);
        const auto& r = picture.pictureRect;
        anchors->setPictureRect(r.left, r.top, r.right, r.bottom, float(picture.fullRect.width));
    };
    hooks.paint = [this](Anchor::AnchorList&, PreviewVideoControl& picture) { paint(picture); };
    hooks.mouse = [this](Anchor::AnchorList&, PreviewVideoControl& picture, PreviewAnchorHooks::MouseKind kind,
                      int32_t x, int32_t y) { return mouse(picture, kind, x, y); };
    hooks.objectAt = [this](PreviewVideoControl& picture, int32_t x, int32_t y) { return objectAt(picture, x, y); };
    hooks.addGrid = &Anchor::addGridLines;
    // A click on a key-point handle shows that key point's section in the settings window.
    Effect::AnchorEffectBase::sectionJump = [](const Edit::Object&, int32_t frame) {
        auto* settings = System::Singleton<SettingComponent>::get();
        if (!settings || !settings->target())
            return;
        const int32_t before = settings->sectionState().shownIndex;
        settings->selectSectionAtFrame(frame);
        settings->updateItemControls();
        const int32_t after = settings->sectionState().shownIndex;
        if (after != before)
            if (auto* events = Event::EventService::get())
                events->list<Event::kSectionChanged>().fire(after);
    };
}

PreviewAnchorBinding::~PreviewAnchorBinding()
{
    previewAnchorHooks() = {};
    Effect::AnchorEffectBase::sectionJump = nullptr;
    running = nullptr;
}

std::shared_ptr<Edit::Object> PreviewAnchorBinding::objectAt(PreviewVideoControl& picture, int32_t x, int32_t y)
{
    follow(picture);
    // With Ctrl held the click addresses no object.
    if (heldModifiers() & Anchor::AnchorControl::kControl)
        return nullptr;
    const Anchor::AnchorItem* hit = anchors->hitTest(float(x), float(y));
    if (!hit || !hit->object)
        return nullptr;
    if (hit->sectionCode == Anchor::Code::kWholeObject)
        return hit->object;
    if (hit->sectionCode < 0 || hit->sectionCode > Anchor::Code::kLastKeyPoint)
        return nullptr;
    // A key point stands for its object when the object's own handle is there too.
    for (const Anchor::AnchorItem* item : anchors->hitList())
        if (item->sectionCode == Anchor::Code::kWholeObject && item->object == hit->object
            && item->effect == hit->effect)
            return hit->object;
    return nullptr;
}

void PreviewAnchorBinding::follow(PreviewVideoControl& picture)
{
    if (current == &picture)
        return;
    // The pane was rebuilt: the new picture control owns the input now.
    current = &picture;
    host.setControl(static_cast<Window::WindowMouse*>(&picture));
}

void PreviewAnchorBinding::paint(PreviewVideoControl& picture)
{
    follow(picture);
    Platform::Painter* painter = picture.target();
    if (!painter)
        return;
    Anchor::AnchorDrawState state;
    state.brush = [&picture](std::string_view key) { return namedBrush(picture, key); };
    if (auto* settings = System::Singleton<SettingComponent>::get()) {
        state.shownSection = settings->target() ? settings->sectionState().shownIndex : -1;
        state.sectionView = settings->sectionViewMode == 2;
    }
    if (auto* edit = Edit::EditService::get())
        state.hideOthersOnHover = edit->mouseHoverHideOtherAnchor != 0;
    state.buttonPicture = [&picture](int32_t image) -> const Platform::Canvas* {
        // The camera's view modes (free view, camera view, camera view not editable) and the
        // clipping view shown and hidden.
        using Icons = Window::StyleIconTable;
        static constexpr size_t kPictures[] = {
            Icons::kCameraGrey, Icons::kCameraGreen, Icons::kCamera, Icons::kCut, Icons::kCutGrey};
        return image >= 0 && image < 5 ? &picture.icon(kPictures[image]) : nullptr;
    };
    state.offsetX = float(picture.originX);
    state.offsetY = float(picture.originY);
    Anchor::AnchorDraw::drawAnchors(*anchors, *painter, state);
}

bool PreviewAnchorBinding::mouse(PreviewVideoControl& picture, int32_t kind, int32_t x, int32_t y)
{
    follow(picture);
    auto* service = picture.mouseService;
    const float fx = float(x), fy = float(y);
    switch (kind) {
    case PreviewAnchorHooks::kMove: {
        const Anchor::AnchorItem* before = anchors->hovered();
        anchors->onMouseMove(fx, fy);
        // The window system tells of one rest a time: a handle newly under the pointer asks
        // again, so that its own tip shows where the pointer stops, not only the first one's.
        if (anchors->hovered() && anchors->hovered() != before)
            picture.trackMouseLeave();
        return anchors->hovered() != nullptr;
    }
    case PreviewAnchorHooks::kHover:
        if (const std::u16string text = anchors->hoverText(); !text.empty())
            Window::ToolTips::showAtCursor(text, -1);
        return true;
    case PreviewAnchorHooks::kLeave:
        anchors->onMouseLeave();
        return true;
    case PreviewAnchorHooks::kLeftDown:
        anchors->onLeftButtonDown(fx, fy, heldModifiers(), service && service->doubleClick);
        // The capture starts with or without a handle; a drag without one moves nothing.
        if (service)
            service->beginDrag(x, y, Window::WindowMouseService::Cursor::Arrow);
        return anchors->dragMode() != 0;
    case PreviewAnchorHooks::kRightDown:
        anchors->onRightButtonDown(fx, fy);
        if (anchors->dragMode() == 0)
            return false;
        if (service)
            service->beginDrag(x, y, Window::WindowMouseService::Cursor::Arrow);
        return true;
    case PreviewAnchorHooks::kDrag:
        anchors->dragAnchors(x, y, heldModifiers());
        return true;
    case PreviewAnchorHooks::kLeftUp:
    case PreviewAnchorHooks::kRightUp:
        anchors->onButtonUp(fx, fy);
        return true;
    case PreviewAnchorHooks::kDragCancel:
        anchors->endDrag();
        return true;
    case PreviewAnchorHooks::kKeyHoldEnd:
        // The key that held the input went up: the drag ends and the picture owns the input.
        anchors->endDrag();
        host.claimInputOwner();
        return true;
    case PreviewAnchorHooks::kKey:
        return anchors->onKeyDuringDrag(x, heldModifiers());
    default:
        return false;
    }
}

} // namespace Component
