#pragma once
// Sizes and the default font family taken from the style settings at start-up (after the
// high-DPI scaling), for the window system and the controls. Filled once by the setting
// service's loaders; read-only afterwards.
#include <cstdint>
#include <string>

namespace Setting {

extern std::u16string defaultFamily;     // "Font" "DefaultFamily"; also the family of a font value without one
extern int32_t windowSeparatorSize;      // "Layout" "WindowSeparatorSize"
extern int32_t footerHeight;             // "Layout" "FooterHeight"
extern int32_t scrollBarSize;            // "Layout" "ScrollBarSize"
extern int32_t settingItemHeight;        // "Layout" "SettingItemHeight" (required)
extern int32_t settingRowHeight;         // the same plus 2: an item row with its border
extern int32_t titleHeaderHeight;        // "Layout" "TitleHeaderHeight"
extern int32_t explorerHeaderHeight;     // "Layout" "ExplorerHeaderHeight" (required)
extern int32_t listItemHeight;           // "Layout" "ListItemHeight" (required)

// True once the loaders above are registered. The setting service refers to it so that
// these loaders are always linked into the program together with the service.
extern const bool styleMetricsRegistered;

} // namespace Setting
