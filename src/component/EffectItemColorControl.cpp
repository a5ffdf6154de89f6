/*
 * Lets a colour be typed, chosen from presets or picked off the screen, and shows it as digits, a
 * swatch and decimal components. Typing writes through typed on each change, inside a gesture
 * opened by onBegin and closed by onEnd; presets and picks end in setColour. The item holds the
 * colour: reload carries it to the texts, while paintSwatch reads it directly. From startPick
 * until onColorPickEnd the picking flag puts a prompt in place of the components. A colour may
 * also be unspecified, which shows as an empty entry and an unfilled swatch.
 */
#include "component/EffectItemColorControl.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "component/EffectColorSettingComponent.h"
#include "component/EffectSetting.h"
#include "component/PopupEntries.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/PresetColorDefine.h"
#include "media/RGB8.h"
#include "menu/PopupMenuBuilder.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "system/TranslateService.h"
#include "window/StyleIconTable.h"
#include "window/WindowMouseService.h"
#include "window/StyleBrushTable.h"

namespace Component {

namespace {

// Gives 0 to 15 for a digit in either case and -1 for other characters, so parseHex can treat a
// bad first character of a pair differently from a bad second one.
int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

constexpr int32_t kSwatchWidth = 20;

std::u16string pickPrompt()
{
    auto* t = Translate::TranslateService::get();
    return t ? t->translate(Translate::TranslateService::Message, u"マウスクリックで色を取得") : u"マウスクリックで色を取得";
}

// The header's glyph that opens the colour window: a small swatch with a pen across it.
const Platform::DrawRect kEditSwatch{0.15f, 0.5f, 0.55f, 0.9f};
const std::vector<Media::RenderTarget::IconLine> kEditPen{{0.45f, 0.6f, 0.85f, 0.2f, 0.15f}};
// The shape only points at the swatch and the pen, and a header only points at the shape, so all
// three sit at namespace scope to outlive the rows.
const Media::RenderTarget::IconShape kEditGlyph{nullptr, &kEditSwatch, &kEditPen};

} // namespace

EffectItemColorControl::EffectItemColorControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemControl(block, effect, bound, rowHeight())
{
    header = std::make_unique<Control::TextIconButtonControl>(*children, margin, 0, labelWidth, -2);
    header->caption = bound.getDisplayName();
    header->action = [this](Control::ButtonControl&) { showPopup(presetMenu()); };
    header->glyph = &kEditGlyph;
    header->glyphToolTip = u"色を編集";
    // Needs the colour window, an item and a focused object to bind it to; if one of them is
    // absent the press does nothing.
    header->glyphAction = [this](Control::ButtonControl&) {
        auto* window = System::Singleton<EffectColorSettingComponent>::get();
        const auto& scene = Edit::EditService::get()->getCurrentScene();
        if (window && item && scene && scene->focusObject)
            window->setTarget(scene->focusObject, item, true);
    };
    hex = std::make_unique<Control::ButtonInputControl>(*children, margin + labelWidth + margin, labelWidth);
    // Accepts six letters or digits, or nothing. Letters past f get through here and are left for
    // parseHex to judge.
    hex->valuePattern = QRegularExpression("^([0-9a-zA-Z]{6}|)$");
    hex->field().inputFilter = QRegularExpression("[0-9a-zA-Z]");
    hex->field().inputMethodEnabled = false;
    if (item && item->kind == Effect::kItemColorOptional)
        hex->placeholder = Effect::EffectItem::displayText(u"未指定");
    // Edits between onBegin and onEnd belong to one gesture. Since reload leaves a set colour's
    // text alone while the entry is active, the reload in onEnd is there to bring back the stored
    // colour after a rejected or half-typed text.
    hex->onBegin = [this](Control::ButtonInputControl&) { beginGesture(); };
    hex->onValueChanged = [this](Control::ButtonInputControl& c) { typed(c.field().text); };
    hex->onEnd = [this](Control::ButtonInputControl&) {
        endGesture();
        reload();
        draw();
    };
    // Tab reaches the entry from the block's other text fields.
    block.joinFocusGroup(hex->field());
    picker = std::make_unique<Control::BitmapButtonControl>(*children, 0, 2, kSwatchWidth, -4);
    picker->bitmap = &icon(Window::StyleIconTable::kEyedropper);
    picker->toolTip = u"画面上から色を取得";
    picker->action = [this](Control::ButtonControl&) { startPick(); };
    swatch = std::make_unique<Control::RectControl>(*children, 0, 2, kSwatchWidth, -4);
    swatch->drawFunction = [this](Control::RectControl& r) { paintSwatch(r); };
    // The components change alone (the picking prompt comes and goes): their ground goes first.
    components = std::make_unique<RowTextPart>(*this, *children, 0, 0, -margin, -2, u"", Control::TextControl::kLeft);
    reload();
}

EffectItemColorControl::~EffectItemColorControl()
{
    components.reset();
    swatch.reset();
    picker.reset();
    hex.reset();
    header.reset();
}

void EffectItemColorControl::layout()
{
    // Skips the header and the hex entry, both labelWidth wide. With margin 4 and labelWidth 100,
    // x is 212: the picker covers 212 to 232, the swatch starts at 236 and the components at 260.
    const int32_t x = margin + labelWidth + margin + labelWidth + margin;
    picker->setAnchors(x, 2, kSwatchWidth, -4);
    swatch->setAnchors(x + kSwatchWidth + margin, 2, kSwatchWidth, -4);
    components->setAnchors(x + 2 * (kSwatchWidth + margin), 0, -margin, -2);
    EffectItemBaseControl::layout();
}

std::optional<uint32_t> EffectItemColorControl::parseHex(std::u16string_view text)
{
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);
    if (text.size() != 6)
        return std::nullopt;
    uint32_t rgb = 0;
    // Only the first character of each pair has to be a digit; a bad second one is dropped and the
    // first stands alone. So ff8000 gives 0xff8000, 1gff00 gives 0x01ff00 and g1ff00 gives none.
    for (size_t i = 0; i < 6; i += 2) {
        const int high = hexDigit(text[i]);
        if (high < 0)
            return std::nullopt;
        const int low = hexDigit(text[i + 1]);
        rgb = rgb << 8 | uint32_t(low < 0 ? high : high * 16 + low);
    }
    return rgb;
}

float EffectItemColorControl::outlineGrey(uint8_t red, uint8_t green, uint8_t blue)
{
    const float l = 0.299f * float(red) / 255.0f + 0.587f * float(green) / 255.0f + 0.114f * float(blue) / 255.0f;
    // Moves the grey away from the colour so that the outline stands out: black gives 0.66 and
    // white 0.34, while a luminance of 0.5 falls to -0.16 and is raised to 0.2.
    return std::clamp(l < 0.5f ? l + 0.66f : l - 0.66f, 0.2f, 0.8f);
}

void EffectItemColorControl::typed(const std::u16string& text)
{
    if (!item || !hex->valuePattern->match(QString::fromUtf16(text.data(), qsizetype(text.size()))).hasMatch())
        return;
    const bool optional = item->kind == Effect::kItemColorOptional;
    std::optional<uint32_t> rgb;
    if (!text.empty()) {
        rgb = parseHex(text);
        if (!rgb)
            return;
    } else if (!optional) {
        // A colour that must be there cannot be emptied: the item keeps its colour.
        return;
    }
    // Serves this item and the other objects' items alike. The filter passed to writeSelected
    // admits only colour items of the same kind, which keeps the static_cast valid and stops an
    // emptied entry from clearing a colour that is not optional.
    auto write = [rgb](Effect::EffectItem& target) {
        auto& colour = static_cast<Effect::EffectItemColor&>(target);
        if (rgb) {
            colour.setRgb(*rgb);
            colour.unspecified = false;
        } else {
            colour.setRgb(0);
            colour.unspecified = true;
        }
    };
    Edit::UpdateSection section;
    beginChange(section);
    section.refreshColorSetting = true;
    write(*item);
    writeSelected(
        *item, [kind = item->kind](const Effect::EffectItem& other) {
            return dynamic_cast<const Effect::EffectItemColor*>(&other) && other.kind == kind;
        },
        write, false);
    reload();
    swatch->draw();
    components->draw();
}

std::vector<Window::MenuEntry> EffectItemColorControl::presetMenu()
{
    return builtEntries([this](Edit::MenuTarget& popup) {
        Menu::buildPresetColorMenu(popup, [this](Effect::PresetColorDefine& preset) {
            const auto& c = preset.getColour();
            setColour(Media::RGB8(c[0], c[1], c[2]));
        });
    });
}

void EffectItemColorControl::setColour(const Media::RGB8& colour)
{
    if (!item)
        return;
    // Packs the channels with red highest, the same layout parseHex returns: 255, 128, 0 becomes
    // 0xff8000.
    const uint32_t rgb = uint32_t(colour.r) << 16 | uint32_t(colour.g) << 8 | colour.b;
    {
        // The inner block ends the section before the row is reread and drawn.
        Edit::UpdateSection section;
        beginChange(section);
        section.refreshSettingState = true;
        section.refreshColorSetting = true;
        applyChange(section, [rgb](Effect::EffectItemColor& c) {
            c.setRgb(rgb);
            c.unspecified = false;
        });
    }
    reload();
    draw();
}

void EffectItemColorControl::startPick()
{
    if (!item)
        return;
    if (item->kind == Effect::kItemColorOptional && !item->unspecified) {
        const bool alive = writeOwn([this] {
            item->setRgb(0);
            item->unspecified = true;
        }, false);
        // The change rebuilt the rows: this one is gone, and with it the pick.
        if (!alive)
            return;
    }
    // Set before beginColorPick, because that call may end the pick straight away and
    // onColorPickEnd then clears the flag. Set afterwards, it would stay on and the prompt would
    // remain.
    picking = true;
    reload();
    components->draw();
    // Where the screen cannot be read the window system ends the pick at once, without a
    // colour: the row shows its value again and nothing changes.
    if (mouseService)
        mouseService->beginColorPick(this);
}

void EffectItemColorControl::onColorPickEnd(const Window::PickedColor* picked)
{
    // Cleared first, since the reload on either path would otherwise put the prompt back.
    picking = false;
    if (picked) {
        setColour(Media::RGB8(picked->r, picked->g, picked->b));
        return;
    }
    reload();
    components->draw();
}

void EffectItemColorControl::reload()
{
    if (!item)
        return;
    if (picking)
        components->text = pickPrompt();
    // An unspecified colour empties the entry even while it is active; a set colour is written
    // only when it is not, so as not to overwrite what is being typed.
    if (item->unspecified) {
        hex->setText(u"", !hex->active, false);
        if (!picking)
            components->text.clear();
        return;
    }
    // Red 255, green 128 and blue 0 give ff8000 for the entry and 255,128,0 for the components.
    // Zero padding keeps the first text at the six digits that valuePattern expects.
    char text[32];
    std::snprintf(text, sizeof text, "%02x%02x%02x", item->red, item->green, item->blue);
    if (!hex->active)
        hex->setText(System::Utf8ToWide(text), true, false);
    std::snprintf(text, sizeof text, "%d,%d,%d", item->red, item->green, item->blue);
    if (!picking)
        components->text = System::Utf8ToWide(text);
}

void EffectItemColorControl::paintSwatch(Control::RectControl& r)
{
    const int32_t w = r.fullRect.width, h = r.fullRect.height;
    if (!item || w <= 0 || h <= 0)
        return;
    // Draws four strips one pixel thick, each given by its left, top, right and bottom edges.
    auto outline = [&](float grey) {
        const Platform::Brush b = Platform::Brush::solid(Platform::DrawColor{grey, grey, grey, 1.0f});
        r.fillRectangle(0, 0, w, 1, b);
        r.fillRectangle(0, h - 1, w, h, b);
        r.fillRectangle(0, 0, 1, h, b);
        r.fillRectangle(w - 1, 0, w, h, b);
    };
    if (item->unspecified) {
        outline(0.66f);
        return;
    }
    const auto c = item->toColorF();
    // Stops one pixel short on each side, leaving that ring to the outline.
    r.fillRectangle(1, 1, w - 1, h - 1, Platform::Brush::solid(Platform::DrawColor{c[0], c[1], c[2], 1.0f}));
    outline(outlineGrey(item->red, item->green, item->blue));
}

} // namespace Component
