#pragma once
// The font menu's user settings. The font registry sits below the menu entries, so each font
// gets a menu entry here (section "Font", key = its display name) for as long as the program
// runs: made at start-up, it hands the saved label, order and hide flag to its font; the
// font menu dialog edits the entries, which hand the new values over again; they are written
// back when the entries go.
#include <memory>
#include <unordered_map>
#include <vector>

#include "effect/MenuDefineBase.h"
#include "system/Service.h"

namespace Media {
class FontDefine;
class FontManager;
} // namespace Media

namespace Menu {

class FontMenuDefine : public MenuDefineBase {
public:
    explicit FontMenuDefine(Media::FontDefine& font);

    const std::u16string& getName() const override;
    // The entry's label, order and hide flag into its font.
    void applyToFont() const;

private:
    Media::FontDefine& font;
};

class FontMenuList : public System::Service<FontMenuList> {
public:
    // A font whose name cannot name a section keeps its defaults and is left out (a WARN).
    explicit FontMenuList(Media::FontManager& fonts);

    // The entries in the fonts' menu order.
    std::vector<MenuDefineBase*> getList() const;
    // After the entries were edited: every font takes its entry's values.
    void applyToFonts() const;

private:
    Media::FontManager& fonts;
    std::vector<std::unique_ptr<FontMenuDefine>> entries;
    std::unordered_map<const Media::FontDefine*, FontMenuDefine*> byFont;
};

} // namespace Menu
