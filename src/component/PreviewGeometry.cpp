/*
 * Plain arithmetic without shared state: the functions work from their arguments alone, and only
 * parseZoomList has a side effect, a log warning. displayRect and fitZoom turn away a picture with
 * a zero or negative side before they divide by it. measureChannel reduces samples to two decibel
 * readings through toDecibel, and levelHeight maps such a reading to pixels, with 0 dB already
 * filling the bar.
 */
#include "component/PreviewGeometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "system/Log.h"
#include "system/Text.h"

namespace Component::PreviewGeometry {

int32_t roundHalfAway(double v) { return int32_t(std::lround(v)); }

DisplayRect displayRect(int32_t width, int32_t height, int32_t areaWidth, int32_t areaHeight, int32_t zoom,
    int32_t scrollX, int32_t scrollY)
{
    DisplayRect r;
    if (!isPicture(width, height))
        return r;
    const float w = float(width), h = float(height), cw = float(areaWidth), ch = float(areaHeight);
    if (zoom < 1) {
        // The products are compared in 64 bits: a wide area times a tall picture overflows 32.
        if (int64_t(areaWidth) * height < int64_t(areaHeight) * width) {
            // The width is the tighter side. A 1920 x 1080 picture in 800 x 600 compares 864000
            // with 1152000, so it becomes 450 high with 75 free above and below.
            const float fitted = cw * h / w;
            r.left = 0;
            r.top = (ch - fitted) / 2;
            r.right = cw;
            r.bottom = r.top + fitted;
        } else {
            const float fitted = ch * w / h;
            r.left = (cw - fitted) / 2;
            r.top = 0;
            r.right = r.left + fitted;
            r.bottom = ch;
        }
        return r;
    }
    const float zw = float(zoom) * w * 0.01f, zh = float(zoom) * h * 0.01f;
    int32_t x = (areaWidth - int32_t(zw)) / 2;
    int32_t y = (areaHeight - int32_t(zh)) / 2;
    // x or y is negative where the picture overflows, and only that axis scrolls; the other stays
    // centred. An excess of one pixel halves to 0 and brings no bars.
    if (x < 0 || y < 0) {
        r.bars = true;
        r.contentWidth = roundHalfAway(zw);
        r.contentHeight = roundHalfAway(zh);
        if (x < 0)
            x = -scrollX;
        if (y < 0)
            y = -scrollY;
    }
    r.left = float(x);
    r.top = float(y);
    r.right = float(x) + zw;
    r.bottom = float(y) + zh;
    return r;
}

int32_t fitZoom(int32_t width, int32_t height, int32_t areaWidth, int32_t areaHeight)
{
    if (!isPicture(width, height))
        return 100;
    // Both divisions round down, so the percentage does not overshoot the area: 1920 x 1080 in 800
    // x 600 gives min(55, 41) = 41.
    return int32_t(std::min(int64_t(areaHeight) * 100 / height, int64_t(areaWidth) * 100 / width));
}

int32_t dragZoom(int32_t zoomAtPress, int32_t dy)
{
    // Two pixels make a step and up is positive: 20 pixels up from 100 give k = 10 and 100 *
    // 1.01^10, rounded to 110.
    const int32_t k = -(dy / 2);
    int32_t z = roundHalfAway(std::pow(1.01, k) * zoomAtPress);
    // A small zoom would never move by a percent a step: it moves by one at least.
    if (z == zoomAtPress && k != 0)
        z += k > 0 ? 1 : -1;
    return std::clamp(z, 10, 4000);
}

float toDecibel(double v)
{
    // The negated test also catches NaN, which v <= 0 would let through to the logarithm.
    if (!(v > 0))
        return -60.0f;
    return float(std::clamp(20.0 * std::log10(v), -60.0, 60.0));
}

ChannelLevel measureChannel(const float* samples, size_t count)
{
    // The peak is the largest magnitude, as the playback meter measures: a negative
    // half-wave is as loud as a positive one.
    double peak = 0, sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const double v = samples[i];
        peak = std::max(peak, std::abs(v));
        sum += v * v;
    }
    const double rms = sum > 0 ? std::sqrt(sum / double(std::max<size_t>(count, 1))) : 0.0;
    return {toDecibel(peak), toDecibel(rms)};
}

std::vector<int32_t> parseZoomList(std::u16string_view text)
{
    std::vector<int32_t> out;
    bool warned = false;
    const std::string utf8 = System::WideToUtf8(std::u16string(text));
    size_t start = 0;
    while (start <= utf8.size()) {
        size_t end = utf8.find(',', start);
        if (end == std::string::npos)
            end = utf8.size();
        std::string_view entry(utf8.data() + start, end - start);
        while (!entry.empty() && entry.front() == ' ')
            entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == ' ')
            entry.remove_suffix(1);
        int32_t value = -1;
        const auto [p, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), value);
        // from_chars stops at the first character it cannot use, so the end check rejects "50%"; a
        // number too large for int32_t fails through ec.
        const bool ok = !entry.empty() && ec == std::errc() && p == entry.data() + entry.size() && value >= 0;
        if (ok)
            out.push_back(value);
        else if (!warned && !(entry.empty() && end == utf8.size() && start == utf8.size())) {
            warned = true;
            System::Log::warn("Component::PreviewEditComponent", "PreviewZoom has entries that are no zoom; they are skipped.");
        }
        start = end + 1;
    }
    return out;
}

int32_t levelHeight(int32_t barHeight, float decibel)
{
    // A reading of -15 dB in a bar of 200 lights 45 / 60 of it, 150 pixels.
    return roundHalfAway(double(barHeight) * std::clamp((double(decibel) + 60.0) / 60.0, 0.0, 1.0));
}

} // namespace Component::PreviewGeometry
