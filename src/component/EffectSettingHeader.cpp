/*
 * Builds the title row of one effect block and turns clicks on its buttons into edit commands or
 * actions of the block. The constructor decides from the effect and its companion which buttons
 * exist, and place() lines them up from the right edge while the title gives way. Button state is
 * not tracked here: reload() copies it from the effect and the object, and draw() reads names and
 * backgrounds afresh. Drawing is by hand, the row's ground first and the child controls over it. A
 * press that no button took is handed to the block, which may start a drag.
 */
#include "component/EffectSettingHeader.h"

#include <type_traits>

#include "component/EffectItemBaseControl.h"
#include "component/EffectSetting.h"
#include "component/PopupEntries.h"
#include "component/SettingComponent.h"
#include "control/ControlDraw.h"
#include "control/IconShapes.h"
#include "edit/EditCommand.h"
#include "window/StyleBrushTable.h"
#include "window/StyleIconTable.h"
#include "window/WindowMouseService.h"

namespace Component {

using Icons = Window::StyleIconTable;
using Brushes = Window::StyleBrushTable;

namespace {

// Outputs that only hand a frame on take part in neither clipping nor the camera.
constexpr std::u16string_view kPlainOutput = u"基本出力";

} // namespace

// The block must already have its effect and companion, since the choice of buttons is made once,
// here. A button that does not apply stays null, so users of lock, switcher, clipping and camera
// have to test them.
EffectSettingHeader::EffectSettingHeader(EffectSetting& block, Window::ControlContainer& container, int32_t y,
    int32_t height)
    : WindowControlRenderTarget(container, 0, y, 0, height), block(block),
      buttonSize(height - 2)
{
    const int32_t b = buttonSize;
    const auto& effect = block.effect;
    const auto& companion = block.companion;
    fold = std::make_unique<Control::IconButtonControl>(*this, 0, 0, b, b);
    fold->action = [this](Control::ButtonControl&) { this->block.toggleFold(); };
    titleControl = std::make_unique<Control::TextControl>(*this, b, 0, 0, b, titleText(),
        Control::TextControl::kLeftEllipsis);

    // The blocks are built in order, so an empty list means this is the first one.
    const bool first = block.settings.blockList().empty();
    // The order of the place() calls is the order on screen from the right edge inwards, so moving
    // a call moves its button.
    enable = place<Control::CheckButtonControl>(first && effect->type != Effect::EffectBase::kFilter
            ? u"オブジェクトの表示・非表示"
            : u"フィルタ効果の有効・無効");
    enable->setOnChange([this](Control::ButtonControl& b) {
        Edit::EditCommand::setEnableEffect(this->block.settings.target(), this->block.effect,
            static_cast<Control::CheckButtonControl&>(b).checked);
    });

    if (effect->media != Effect::EffectBase::kAudio) {
        lock = place<Control::CheckBitmapButtonControl>(u"プレビュー編集の操作をロック");
        lock->checkedBitmap = &icon(Icons::kLocked);
        lock->uncheckedBitmap = &icon(Icons::kUnlockedGrey);
        lock->setOnChange([this](Control::ButtonControl& b) {
            Edit::EditCommand::setLockEffect(this->block.settings.target(), this->block.effect,
                static_cast<Control::CheckButtonControl&>(b).checked);
        });
    }

    // A control effect marked as taking no filters has neither the filter type nor necessarily a
    // companion, yet it can be switched too.
    const bool sceneChange =
        effect->type == Effect::EffectBase::kControl && effect->objectKind == Effect::EffectBase::kNoFilterObject;
    if (effect->type == Effect::EffectBase::kFilter || companion || sceneChange) {
        switcher = place<Control::BitmapButtonControl>(effect->type == Effect::EffectBase::kFilter
                ? u"フィルタ効果を切替\n同じラベルのフィルタに切り替えます"
                : u"オブジェクトの切替\n同じラベルのオブジェクトに切り替えます");
        switcher->bitmap = &icon(Icons::kRefresh);
        switcher->action = [this](Control::ButtonControl&) {
            if (this->block.settings.target())
                showPopup(this->block.switchMenu());
        };
    }

    // Clipping and camera are made together or not at all; reload() relies on this and tests only
    // clipping before it uses both.
    if (companion && (companion->media == Effect::EffectBase::kVideo || companion->media == Effect::EffectBase::kVideoAudio)
        && companion->name != kPlainOutput) {
        clipping = place<Control::CheckBitmapButtonControl>(
            u"クリッピングオブジェクトの有効・無効\n下位レイヤーのオブジェクトを切り抜きする");
        clipping->checkedBitmap = &icon(Icons::kCut);
        clipping->uncheckedBitmap = &icon(Icons::kCutGrey);
        clipping->setOnChange([this](Control::ButtonControl& b) {
            Edit::EditCommand::setEnableClippingObject(this->block.settings.target(),
                static_cast<Control::CheckButtonControl&>(b).checked);
        });
        camera = place<Control::CheckBitmapButtonControl>(u"カメラ制御の対象");
        camera->checkedBitmap = &icon(Icons::kCamera);
        camera->uncheckedBitmap = &icon(Icons::kCameraGrey);
        camera->setOnChange([this](Control::ButtonControl& b) {
            Edit::EditCommand::setEnableCameraObject(this->block.settings.target(),
                static_cast<Control::CheckButtonControl&>(b).checked);
        });
    }
    // Comes last because it writes into the checks made above.
    reload();
}

// The list of raw pointers is dropped first, then the controls go in the reverse of their
// creation, while the header they refer to is still whole.
EffectSettingHeader::~EffectSettingHeader()
{
    buttons.clear();
    camera.reset();
    clipping.reset();
    switcher.reset();
    lock.reset();
    enable.reset();
    titleControl.reset();
    fold.reset();
}

template <class Button>
std::unique_ptr<Button> EffectSettingHeader::place(const char16_t* toolTip)
{
    const int32_t b = buttonSize;
    // Counted before use, so the first button sits one step in from the right edge. With a height
    // of 22, buttonSize is 20: the first button is at -20, the second at -40, each 14 wide.
    ++placed;
    auto button = std::make_unique<Button>(*this, -b * placed, 4, b - 6, b - 6);
    button->toolTip = toolTip;
    if constexpr (std::is_base_of_v<Control::CheckButtonControl, Button>) {
        // The enable check keeps its box; the pictures show their state themselves.
        button->framed = !std::is_base_of_v<Control::CheckBitmapButtonControl, Button>;
        // A check asks for its ground each time it needs it, so it follows hover and selection
        // without being told.
        button->backgroundOf = [this]() -> const Platform::Brush& { return buttonBackground(); };
    }
    buttons.push_back(button.get());
    // The title ends where the leftmost button begins, for instance at -60 after three buttons of
    // size 20.
    titleControl->anchorW = -b * placed;
    return button;
}

// Sets the marks without drawing; the caller draws. The enable check is the inverse of the
// effect's disabled mark. With no target object, clipping and camera keep their last state.
void EffectSettingHeader::reload()
{
    const auto& effect = *block.effect;
    enable->checked = !effect.disabled;
    if (lock)
        lock->checked = effect.locked;
    if (const auto& object = block.settings.target(); object && clipping) {
        clipping->checked = object->clipping;
        camera->checked = object->camera;
    }
}

// Changes just the arrow; it shows at the next drawing.
void EffectSettingHeader::showFolded(bool folded)
{
    fold->glyph = folded ? &Control::IconShapes::kRightArrow : &Control::IconShapes::kDownArrow;
}

std::u16string EffectSettingHeader::titleText() const
{
    // The block names the effect, not what it shows: the registry name, never the text or file
    // an input's own display name is made of.
    std::u16string text = block.effect->EffectBase::getDisplayName();
    if (block.companion)
        text += u" [" + block.companion->EffectBase::getDisplayName() + u"]";
    return text;
}

// Selection wins over hover, as in the row background that draw() paints, so the buttons blend
// into the row.
const Platform::Brush& EffectSettingHeader::buttonBackground()
{
    if (block.settings.highlightedEffect == block.effect.get())
        return brush(Brushes::kGroupingSelect);
    return brush(hovered ? Brushes::kGroupingHover : Brushes::kGrouping);
}

void EffectSettingHeader::draw()
{
    {
        // The scope covers the row's own ground and closes before the child controls draw
        // themselves. If it is empty, the children are skipped as well.
        Control::ControlScope scope(*this);
        if (scope.empty())
            return;
        EffectItemBaseControl::paintRowBackground(*this, hovered, block.settings.highlightedEffect == block.effect.get());
    }
    // The names are read at every drawing, so a new language shows at once.
    titleControl->text = titleText();
    titleControl->draw();
    // Set at every drawing, because the brush changes with hover and selection.
    fold->background = &buttonBackground();
    fold->draw();
    for (Control::ButtonControl* button : buttons) {
        if (auto* bitmap = dynamic_cast<Control::BitmapButtonControl*>(button))
            bitmap->background = &buttonBackground();
        button->draw();
    }
}

void EffectSettingHeader::onLButtonDown(int32_t x, int32_t y)
{
    // A press that belongs to another control is not passed on.
    if (!mouseService || mouseService->pressedObject != this)
        return;
    // Given to the block before the call, because the block's handler returns early without a
    // target and would then leave the press with the header.
    mouseService->pressedObject = &block;
    // From header coordinates to block coordinates by way of the common ones: y 3 in a header at
    // 40, with its block at 30, becomes 13.
    block.onLButtonDown(x + fullRect.x - block.fullRect.x, y + fullRect.y - block.fullRect.y);
}

} // namespace Component
