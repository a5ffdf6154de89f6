/*
 * Holds the process-wide style values and registers, during static initialisation, the loaders
 * that fill them when the setting service is constructed. Until then the optional values equal
 * their registered defaults and the required ones are 0.
 */
#include "system/StyleMetrics.h"

#include "system/SettingService.h"

namespace Setting {

std::u16string defaultFamily = u"Yu Gothic UI";
int32_t windowSeparatorSize = 5;
int32_t footerHeight = 24;
int32_t scrollBarSize = 20;
int32_t settingItemHeight = 0;
int32_t settingRowHeight = 0;
int32_t titleHeaderHeight = 22;
int32_t explorerHeaderHeight = 0;
int32_t listItemHeight = 0;

namespace {
constexpr bool kRequired = true;

bool registerStyleLoaders()
{
    // Registration order is the order the loaders run in.
    SettingService::bindString(&defaultFamily, "Font", "DefaultFamily", u"Yu Gothic UI");
    SettingService::bindInt(&windowSeparatorSize, "Layout", "WindowSeparatorSize", 5);
    SettingService::bindInt(&footerHeight, "Layout", "FooterHeight", 24);
    SettingService::bindInt(&scrollBarSize, "Layout", "ScrollBarSize", 20);
    SettingService::bindInt(&settingItemHeight, "Layout", "SettingItemHeight", 0, kRequired);
    // Binds the same key a second time with 2 added: a stored 24 gives an item height of 24 and a
    // row height of 26.
    SettingService::bindInt(&settingRowHeight, "Layout", "SettingItemHeight", 0, kRequired, 2);
    SettingService::bindInt(&titleHeaderHeight, "Layout", "TitleHeaderHeight", 22);
    SettingService::bindInt(&explorerHeaderHeight, "Layout", "ExplorerHeaderHeight", 0, kRequired);
    SettingService::bindInt(&listItemHeight, "Layout", "ListItemHeight", 0, kRequired);
    return true;
}
} // namespace

// This initialiser is what runs the registration.
const bool styleMetricsRegistered = registerStyleLoaders();

} // namespace Setting
