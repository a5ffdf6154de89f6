#pragma once
// The pictograms of one top-level window, by their fixed index: 32 x 32 light drawings on
// a transparent ground, each made the first time the window shows it.
#include <array>
#include <cstddef>
#include <memory>

#include "platform/draw/Canvas.h"

namespace Window {

class StyleIconTable {
public:
    static constexpr size_t kCount = 24;
    static constexpr int kSize = 32;
    enum Index : size_t {
        kCameraGreen = 0, kCamera = 1, kCameraGrey = 2, kArrowUp = 3, kArrowDown = 4, kRefresh = 5, kSpeaker = 6,
        kZoomIn = 7, kLocked = 8, kUnlockedGrey = 9, kCut = 10, kCutGrey = 11, kLink = 12, kLinkGrey = 13,
        kFilm = 14, kPicture = 15, kGear = 16, kSparkles = 17, kLetterT = 18, kEyedropper = 19, kClock = 20,
        kColors = 21, kStack = 22, kMagnifier = 23,
    };

    // The entry's picture; an index outside the table throws.
    const Platform::Canvas& get(size_t index);
    const Platform::Canvas& operator[](size_t index) { return get(index); }
    bool created(size_t index) const { return index < kCount && icons[index] != nullptr; }

private:
    std::array<std::unique_ptr<Platform::Canvas>, kCount> icons;
};

} // namespace Window
