#pragma once
// The arithmetic behind the Edit and Display menus, kept apart from the menus so that each
// rule can be checked on its own: custom frame moves, the frame range, the preview and
// timeline zoom steps and the preview zoom presets.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Menu::MenuRules {

// Frames of a custom move amount: "30f" is 30 frames, "1.5" is seconds at rate / scale
// (nearest frame, halves away from zero). Nothing for a text that is neither, or out of range.
std::optional<int32_t> customMoveFrames(std::u16string_view text, int32_t rate, int32_t scale);

// The frame range after "set start" / "set end" at frame `current`; -1 means unset.
std::pair<int32_t, int32_t> rangeWithStart(int32_t start, int32_t end, int32_t current, int32_t lastFrame);
std::pair<int32_t, int32_t> rangeWithEnd(int32_t start, int32_t end, int32_t current);

// The preview zoom scaled by `factor` (1.1 in, 0.9 out), nearest integer, within 10 ... 4000.
int32_t scalePreviewZoom(int32_t zoom, double factor);

// The timeline zoom one step larger, or one step smaller (a zoom not in the table: the smallest).
int32_t timelineZoomIn(int32_t zoom);
int32_t timelineZoomOut(int32_t zoom);

// The zoom presets of a "PreviewZoom" list: entries that are not integers are skipped with a
// warning (one bad entry must not cost the menu, or the start), empty and negative ones quietly.
std::vector<int32_t> parsePreviewZoom(std::string_view text);
// "WindowSize" for 0, else "<v>%".
std::u16string previewZoomLabel(int32_t zoom);

} // namespace Menu::MenuRules
