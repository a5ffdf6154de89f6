/*
 * Draws the stored colours as a grid and turns mouse input into palette edits. Mouse movement sets
 * the hover index, and click, tooltip and cell menu act on that index rather than on coordinates
 * of their own. Recolouring a cell changes the palette object in place, saves it and then reloads
 * the preset colours inside an edit transaction. A new palette goes through its file instead: it
 * is saved, the palettes are loaded again, and it is then selected by name. Until selectPalette
 * has found a palette, the grid stays blank and its cells offer no action.
 */
#include "component/ColorPaletteControl.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "component/EffectColorSettingComponent.h"
#include "component/PopupEntries.h"
#include "control/ControlDraw.h"
#include "dialog/DialogItemText.h"
#include "dialog/InputDialogs.h"
#include "dialog/MessageBox.h"
#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectService.h"
#include "effect/PaletteManager.h"
#include "effect/PresetColorDefine.h"
#include "effect/SafeName.h"
#include "media/RGB8.h"
#include "system/File.h"
#include "system/Log.h"
#include "system/Text.h"
#include "system/TranslateService.h"
#include "window/StyleBrushTable.h"
#include "window/ToolTips.h"

namespace Component {

namespace {

// Without a translation service the source text itself is returned, so callers can use the result
// either way.
std::u16string messageText(const char16_t* text)
{
    auto* t = Translate::TranslateService::get();
    return t ? t->translate(Translate::TranslateService::Message, text) : text;
}

Platform::Brush solid(const ColorFloat4& c) { return Platform::Brush::solid({c[0], c[1], c[2], c[3]}); }

} // namespace

// The body runs between beginEdit and endEdit, with the two flags already set on the section.
// Without an edit service there is no transaction, but the body still runs, so a palette reload is
// not lost. An empty body is allowed and leaves just the transaction.
void refreshPresetColors(const std::function<void()>& body)
{
    auto* edit = Edit::EditService::get();
    if (!edit) {
        if (body)
            body();
        return;
    }
    Edit::UpdateSection section;
    edit->beginEdit(section);
    section.objectChanged = true;
    section.refreshTimeSetting = true;
    if (body)
        body();
    edit->endEdit(section);
}

EffectColorPaletteControl::EffectColorPaletteControl(EffectColorSettingComponent& window,
    Window::ControlContainer& parent)
    : WindowControlRenderTarget(parent, 0, 0, 0, 0), window(window)
{
    acceptsContextMenu = true;
}

EffectColorPaletteControl::~EffectColorPaletteControl() = default;

// The service pointer is used without a test, so EffectService must exist before any palette is
// looked up, saved or listed.
Effect::PaletteManager& EffectColorPaletteControl::manager() const
{
    return Effect::EffectService::get()->palettes();
}

// kColumns counts the rows too. The division truncates: at width 100, x = 12 gives 96 / 100 = 0
// and x = 13 gives 104 / 100 = 1. The clamps send points beyond an edge to the nearest border
// cell, so -1 comes back just for a grid without area.
int32_t EffectColorPaletteControl::cellAt(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return -1;
    const int32_t col = std::clamp(x * kColumns / width, 0, kColumns - 1);
    const int32_t row = std::clamp(y * kColumns / height, 0, kColumns - 1);
    return std::min(row * kColumns + col, kColumns * kColumns - 1);
}

void EffectColorPaletteControl::onMouseMove(int32_t x, int32_t y)
{
    const int32_t index = cellAt(x, y, fullRect.width, fullRect.height);
    // Movement inside one cell ends here, which spares a redraw for each mouse message.
    if (index == hover)
        return;
    hover = index;
    draw();
    // The tooltip comes again for the new cell.
    trackMouseLeave();
}

void EffectColorPaletteControl::onMouseLeave()
{
    // While the cell menu is up the pointer may leave the grid; the hovered cell must stay marked
    // then. onContextMenu clears the hover itself afterwards.
    if (menuOpen)
        return;
    hover = -1;
    draw();
}

void EffectColorPaletteControl::onLButtonDown(int32_t, int32_t)
{
    // The press position is ignored: the cell is the one that the last move or setHover left in
    // hover.
    if (hover < 0 || !palette)
        return;
    window.setColor(palette->entries[size_t(hover)].colour);
    window.applyColor();
}

std::u16string EffectColorPaletteControl::toolTipText(int32_t index) const
{
    if (!palette || index < 0 || index >= int32_t(palette->entries.size()))
        return {};
    const auto& entry = palette->entries[size_t(index)];
    std::u16string text;
    if (!entry.name.empty())
        text += messageText(u"プリセット名") + u" : " + entry.name + u"\n";
    text += messageText(u"パレット") + u" : " + palette->name;
    // The stored floats are shown as the 8-bit channel values that RGB8 makes of them.
    const Media::RGB8 b(entry.colour[0], entry.colour[1], entry.colour[2]);
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "\nR : %d\nG : %d\nB : %d", b.r, b.g, b.b);
    return text + System::Utf8ToWide(numbers);
}

void EffectColorPaletteControl::onMouseHover()
{
    if (hover >= 0)
        Window::ToolTips::showAtCursor(toolTipText(hover), -1);
}

// The callbacks capture the index by value, so they keep to the cell the menu was built for even
// if hover changes. They use palette without testing it, which holds because no item is created
// while it is null. The index itself is not checked here.
std::vector<Window::MenuEntry> EffectColorPaletteControl::cellMenu(int32_t i)
{
    std::vector<Window::MenuEntry> menu;
    if (!palette)
        return menu;
    const bool named = !palette->entries[size_t(i)].name.empty();
    menu.push_back(menuItem(u"現在の色を登録", [this, i] {
        palette->entries[size_t(i)].colour = window.colors().current;
        storeChange();
    }));
    menu.push_back(Window::MenuEntry::line());
    // Copying changes just the window's copy colour, not the palette, so nothing is saved or
    // redrawn.
    menu.push_back(menuItem(u"コピー", [this, i] { window.colors().copy = palette->entries[size_t(i)].colour; }));
    menu.push_back(menuItem(u"貼り付け", [this, i] {
        palette->entries[size_t(i)].colour = window.colors().copy;
        storeChange();
    }));
    menu.push_back(Window::MenuEntry::line());
    menu.push_back(menuItem(u"プリセット名を設定", [this, i] {
        setPresetName(i);
        draw();
    }));
    menu.push_back(menuItem(
        u"プリセット名を解除", [this, i] {
            // A null name pointer takes the preset name off the cell; setPresetName passes a real
            // one.
            manager().setEntryName(*palette, size_t(i), nullptr);
            draw();
        },
        named));
    return menu;
}

void EffectColorPaletteControl::onContextMenu(int32_t, int32_t)
{
    std::vector<Window::MenuEntry> menu;
    if (hover < 0) {
        window.addWindowMenu(menu);
        showPopup(menu);
        return;
    }
    menu = cellMenu(hover);
    // Set before the popup opens, because onMouseLeave would otherwise reset hover and unmark the
    // cell.
    menuOpen = true;
    try {
        showPopup(menu);
    } catch (...) {
        // The flag has to fall on this path too: left set, it would make every later onMouseLeave
        // return early and the hover mark would stick.
        menuOpen = false;
        onMouseLeave();
        throw;
    }
    // Cleared first, since onMouseLeave does nothing while it is set.
    menuOpen = false;
    onMouseLeave();
}

// Needs a palette. The file is written before the presets are reloaded, and the grid is drawn
// last.
void EffectColorPaletteControl::storeChange()
{
    manager().savePalette(*palette);
    refreshPresetColors([this] { manager().reloadPresetColor(); });
    draw();
}

void EffectColorPaletteControl::selectPalette(const std::u16string& name)
{
    // An unknown name falls back to the first palette. With no palettes at all, the shown one and
    // the stored selection both stay as they are.
    Effect::PaletteDefine* define = manager().find(name);
    if (!define)
        define = manager().first();
    if (!define)
        return;
    palette = define->pointer();
    // Takes the name of the palette really found, so after a fallback the stored selection no
    // longer holds the name that was asked for.
    window.selectPalette() = palette->name;
}

std::vector<Window::MenuEntry> EffectColorPaletteControl::paletteMenu()
{
    std::vector<Window::MenuEntry> menu;
    for (const Effect::PaletteDefine* define : manager().getPaletteList()) {
        // A copy, because the callback needs the name after this loop has moved on.
        const std::u16string name = define->get().name;
        menu.push_back(checkItem(name, name == window.selectPalette(), [this, name] {
            System::Log::infoWide("Component::EffectColorPaletteControl::selectPalette",
                u"change palette : " + name);
            selectPalette(name);
            draw();
        }));
    }
    menu.push_back(Window::MenuEntry::line());
    menu.push_back(menuItem(u"新しいパレットを作成", [this] {
        createPalette();
        draw();
    }));
    return menu;
}

void EffectColorPaletteControl::showPaletteMenu() { showPopup(paletteMenu()); }

void EffectColorPaletteControl::createPalette()
{
    Dialog::InputNameDialog dialog;
    dialog.title = u"パレットを作成 - 色設定";
    // An OK button under the single row, centred; Enter alone does not create a palette.
    dialog.buttonMode = 1;
    auto* row = dialog.addNameText(u"パレット名", u"");
    if (!dialog.create())
        return;
    const std::u16string name = row->text;
    // The name becomes a file of the default folder: nothing that leaves it or breaks a line.
    std::u16string path;
    try {
        // Called ahead of any file access, since a name that cannot become a file name is reported
        // by an exception.
        path = manager().paletteFilePath(name);
    } catch (const std::exception&) {
        Dialog::showErrorText(u"使用できない文字が含まれています");
        return;
    }
    // The question appears just when the file exists; declining leaves that file untouched.
    if (System::File::exists(path) && !Dialog::showConfirm(u"同名のパレットが存在しています\n上書きしますか？"))
        return;
    System::Log::infoWide("Component::EffectColorPaletteControl::createPalette", u"create palette : " + name);
    Effect::Palette created;
    created.name = name;
    // Without a shown palette the new one keeps the entries a default Palette starts with.
    if (palette)
        created.entries = palette->entries;
    // The new palette takes the colours, not the preset names.
    for (auto& entry : created.entries)
        entry.name.clear();
    manager().savePalette(created);
    // The saved object is a local one. Loading the palettes again is what lets selectPalette find
    // the new one by its name.
    refreshPresetColors([this] { manager().loadPalettes(); });
    selectPalette(name);
}

void EffectColorPaletteControl::setPresetName(int32_t i)
{
    if (!palette || i < 0 || i >= int32_t(palette->entries.size()))
        return;
    auto findPreset = [this](const std::u16string& name) -> Effect::PresetColorDefine* {
        for (Effect::PresetColorDefine* preset : manager().getPresetColorList())
            if (preset->getName() == name)
                return preset;
        return nullptr;
    };
    // The name before the dialog is kept apart, because name is overwritten by the input.
    const std::u16string present = palette->entries[size_t(i)].name;
    std::u16string name = present, label;
    if (const auto* preset = findPreset(name))
        label = preset->getMenuLabel();
    std::vector<std::u16string> labels;
    for (const std::u16string* l : manager().getPresetColorLabels())
        labels.push_back(*l);
    // Name and label live outside the loop, so a rejected input comes back in the next dialog for
    // correction. Cancelling leaves without a change.
    for (;;) {
        Dialog::InputNameLabelDialog dialog;
        dialog.title = u"プリセット名を設定 - 色設定";
        if (!dialog.inputNameAndLabel(u"プリセット名", name, label, labels))
            return;
        if (!Effect::SafeName::isSectionKey(name)) {
            Dialog::showErrorText(u"使用できない文字が含まれています");
            continue;
        }
        // A name that no preset has, or the cell's own, passes without a question. For a cell
        // named A, entering A again just edits the label, while entering an existing B asks first;
        // answering no reopens the dialog.
        if (!findPreset(name) || name == present
            || Dialog::showConfirm(messageText(u"同名のプリセットが存在しています\n変更しますか？")))
            break;
    }
    try {
        manager().setEntryName(*palette, size_t(i), &name);
    } catch (const std::exception& e) {
        Dialog::showException(e);
        return;
    }
    // Looked up again after setEntryName, because a new name had no preset before that call. If it
    // still has none, the label is dropped.
    if (auto* preset = findPreset(name))
        preset->setMenuLabel(label);
}

void EffectColorPaletteControl::draw()
{
    Control::ControlScope scope(*this);
    if (scope.empty())
        return;
    const int32_t w = fullRect.width, h = fullRect.height;
    fillRectangle(0, 0, w, h, brush(Window::StyleBrushTable::kGrouping));
    // Below 16 pixels a cell can be a single pixel wide, and the one-pixel gap would leave nothing
    // to fill.
    if (w <= 15 || h <= 15 || !palette)
        return;
    const auto& font = Control::styleFont(Resource::ResourceService::kFontControlSmall);
    const int32_t lineHeight = Control::MeasuredText(font, u"Ag").height;
    // Each edge is computed from the whole size, so neighbours share it and rounding does not add
    // up. At w = 100, column 1 spans 12 to 25 and column 7 ends exactly at 100.
    auto cellRect = [&](int32_t index, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
        const int32_t r = index / kColumns, c = index % kColumns;
        x0 = c * w / kColumns, y0 = r * h / kColumns, x1 = (c + 1) * w / kColumns, y1 = (r + 1) * h / kColumns;
    };
    for (int32_t index = 0; index < kColumns * kColumns; ++index) {
        const auto& entry = palette->entries[size_t(index)];
        int32_t x0, y0, x1, y1;
        cellRect(index, x0, y0, x1, y1);
        // Starting one pixel in leaves the background visible as grid lines.
        fillRectangle(x0 + 1, y0 + 1, x1, y1, solid(entry.colour));
        if (entry.name.empty())
            continue;
        // A name strip is drawn just when the cell is taller than two text lines: with a line
        // height of 14, h = 240 gives 30 > 28 and shows it, h = 224 gives 28 and does not. Lower
        // cells get a frame instead, in a grey chosen against their colour.
        if (h / kColumns > 2 * lineHeight) {
            Control::MeasuredText name(font, entry.name);
            // The lower bound keeps the trimming width positive in very narrow cells.
            name.layout.setTrimming(std::max(x1 - x0 - 3, 1));
            const int32_t t = name.height;
            fillRectangle(x0 + 1, y1 - t - 1, x1, y1, Platform::Brush::solid({0, 0, 0, 128.0f / 255.0f}));
            name.draw(*this, x0 + 2, y1 - t - 1, brush(Window::StyleBrushTable::kText));
        } else {
            const float g = ColorState::contrastGrey(entry.colour);
            const Platform::DrawPoint frame[] = {{float(x0) + 2.5f, float(y0) + 2.5f}, {float(x1) - 1.5f, float(y0) + 2.5f},
                {float(x1) - 1.5f, float(y1) - 1.5f}, {float(x0) + 2.5f, float(y1) - 1.5f}};
            drawPath(frame, 4, Platform::Brush::solid({g, g, g, 1.0f}), 1.75f);
        }
    }
    // Drawn after the cells so that it lies over the fill and name strip. The narrower second
    // stroke leaves a thin rim of the edge colour on both sides.
    if (hover >= 0) {
        int32_t x0, y0, x1, y1;
        cellRect(hover, x0, y0, x1, y1);
        const Platform::DrawPoint frame[] = {{float(x0 + 2), float(y0 + 2)}, {float(x1 - 1), float(y0 + 2)},
            {float(x1 - 1), float(y1 - 1)}, {float(x0 + 2), float(y1 - 1)}};
        drawPath(frame, 4, brush(styleBrushIndex("AnchorEdge")), 3.0f);
        drawPath(frame, 4, brush(styleBrushIndex("AnchorHover")), 2.0f);
    }
}

} // namespace Component
