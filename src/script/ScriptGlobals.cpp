/*
 * Implements the bodies behind the global functions and several obj functions; each reads its
 * arguments from a ScriptCall and returns how many values it pushed. RGB and HSV choose between
 * splitting, packing and blending by the number of arguments, and the blend follows the object's
 * progress. The random functions hash a seed and a frame, so equal inputs give equal numbers.
 * Blending and random numbers need a render section and fail through sectionOf when the run has
 * none.
 */
#include "script/ScriptGlobals.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "edit/Scene.h"
#include "effect/EffectItemNumber.h"
#include "effect/ScriptSource.h"
#include "media/Color.h"
#include "render/RenderSection.h"
#include "script/ScriptPlugin.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/MixingStep.h"
#include "system/Text.h"

namespace Plugin::ScriptGlobals {

namespace {

// Keeps the low 32 bits and reads them as signed: 0x100000005 becomes 5 and 0xFFFFFFFF becomes -1.
int32_t low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// The result is cut to 32 bits and read as unsigned, so OR of -1 and 0 gives 4294967295. AND and
// XOR do the same, while SHIFT gives a signed result.
int bitOr(ScriptCall& call)
{
    call.pushInteger(static_cast<uint32_t>(static_cast<uint64_t>(call.integer(1) | call.integer(2))));
    return 1;
}

int bitAnd(ScriptCall& call)
{
    call.pushInteger(static_cast<uint32_t>(static_cast<uint64_t>(call.integer(1) & call.integer(2))));
    return 1;
}

int bitXor(ScriptCall& call)
{
    call.pushInteger(static_cast<uint32_t>(static_cast<uint64_t>(call.integer(1) ^ call.integer(2))));
    return 1;
}

int bitShift(ScriptCall& call)
{
    call.pushInteger(shift(call.integer(1), call.integer(2)));
    return 1;
}

Render::RenderSection& sectionOf(const ScriptCall& call)
{
    ScriptPluginInstance& run = call.instance();
    if (!run.renderSection)
        throw System::Exception::make("Plugin::ScriptPluginInstance::getRenderVideoTarget", "not effect script.");
    return *run.renderSection;
}

// How far the section's frame lies in the object's life: 0 at its start, 1 one frame after
// its end; not clamped.
double objectProgress(const ScriptCall& call)
{
    Render::RenderSection& section = sectionOf(call);
    // Rate and scale cancel out in the quotient, so the values used without a scene do not affect
    // the progress. With start 0 and end 9, time 5 gives 0.5.
    const double rate = section.scene ? section.scene->videoRate : 30;
    const double scale = section.scene ? section.scene->videoScale : 1;
    const double elapsed = (section.time - section.start) * scale / rate;
    const double length = (double(section.end) - section.start + 1) * scale / rate;
    return elapsed / length;
}

// Clamped as a number before it becomes an integer: a value past the integer range (1e10, or
// not a number at all) must land on 255 or 0, not wrap.
int32_t channel(double value)
{
    if (!(value > 0))
        return 0;
    return value >= 255 ? 255 : int32_t(std::round(value));
}
// Red lies in the highest byte: (255, 128, 0) gives 16711680 + 32768 = 16744448. The channels must
// already lie within 0..255, or they would spill into each other.
int64_t pack(int32_t r, int32_t g, int32_t b) { return int64_t(r) * 65536 + g * 256 + b; }

// Fewer than three arguments split one colour into three channels, three to five pack the first
// three, and six or more blend from the first colour to the second.
int rgb(ScriptCall& call)
{
    const int n = call.count();
    if (n < 3) {
        const int32_t color = low32(call.integer(1));
        call.pushInteger((color >> 16) & 255);
        call.pushInteger((color >> 8) & 255);
        call.pushInteger(color & 255);
        return 3;
    }
    if (n < 6) {
        // The cut to 32 bits comes before the clamp: 300 becomes 255, but 4294967296 becomes 0.
        auto c = [&](int i) { return std::clamp(low32(call.integer(i)), 0, 255); };
        call.pushInteger(pack(c(1), c(2), c(3)));
        return 1;
    }
    std::array<double, 6> v{};
    // Whole numbers, read as numbers: an integer conversion of 1e30 would already be garbage.
    for (int i = 0; i < 6; ++i)
        v[i] = std::trunc(call.number(i + 1));
    const double e = objectProgress(call);
    // The progress is not clamped, so the blend can run past either colour; channel then holds it
    // within 0..255. From 0 to 200 at progress 0.25 gives 50.
    auto mix = [&](int i) { return channel(v[i] * (1 - e) + v[i + 3] * e); };
    call.pushInteger(pack(mix(0), mix(1), mix(2)));
    return 1;
}

// Hue is divided by 360 and the other two by 100 before the conversion, and hsv multiplies by the
// same numbers when it splits a colour, so both directions share one scale.
int pushHsvColor(ScriptCall& call, double hue, double saturation, double value)
{
    const Media::Color::Float4 c = Media::Color::hsvToRgb(float(hue / 360), float(saturation / 100), float(value / 100));
    call.pushInteger(pack(channel(double(c[0]) * 255), channel(double(c[1]) * 255), channel(double(c[2]) * 255)));
    return 1;
}

int hsv(ScriptCall& call)
{
    const int n = call.count();
    if (n < 3) {
        const int32_t color = low32(call.integer(1));
        const Media::Color::Hsv h = Media::Color::rgbToHsv(float((color >> 16) & 255) / 255.0f,
            float((color >> 8) & 255) / 255.0f, float(color & 255) / 255.0f);
        call.pushNumber(double(h[0]) * 360);
        call.pushNumber(double(h[1]) * 100);
        call.pushNumber(double(h[2]) * 100);
        return 3;
    }
    if (n < 6)
        return pushHsvColor(call, call.number(1), call.number(2), call.number(3));
    std::array<double, 6> v{};
    for (int i = 0; i < 6; ++i)
        v[i] = call.number(i + 1);
    const double e = objectProgress(call);
    // Hue is blended as a plain number and does not take the short way round: halfway from 350 to
    // 10 is 180, not 0.
    return pushHsvColor(call, v[0] * (1 - e) + v[3] * e, v[1] * (1 - e) + v[4] * e, v[2] * (1 - e) + v[5] * e);
}

int rotation(ScriptCall& call)
{
    // Any other number of arguments gives the script no values and no error.
    if (call.count() != 10)
        return 0;
    std::array<float, 10> a{};
    for (int i = 0; i < 10; ++i)
        a[i] = float(call.number(i + 1));
    // A uniform scale followed by a turn about z, as one single-precision matrix.
    const float angle = a[9] * 0.017453292f;
    const float c = std::cos(angle), s = std::sin(angle), k = a[8];
    // Arguments are four x, y pairs, then the scale and the angle. Points are multiplied as rows,
    // so (1, 0) with scale 2 and angle 90 becomes about (0, 2).
    const float m00 = k * c, m01 = k * s, m10 = -(k * s), m11 = k * c;
    for (int p = 0; p < 4; ++p) {
        const float x = a[p * 2], y = a[p * 2 + 1];
        call.pushNumber(double(x * m00 + y * m10));
        call.pushNumber(double(x * m01 + y * m11));
    }
    return 8;
}

int mes(ScriptCall& call)
{
    // Appends, so several calls in one run build up one text.
    call.instance().message += System::Utf8ToWide(call.text(1));
    return 0;
}

int debugPrint(ScriptCall& call)
{
    const std::string_view text = call.text(1);
    const ScriptPluginInstance& run = call.instance();
    System::Log::scriptWide(scriptNameOf(run), System::Utf8ToWide(text));
    return 0;
}

// The seed and frame a run's random numbers start from, then the optional arguments.
uint64_t randomState(ScriptCall& call, int seedIndex)
{
    ScriptPluginInstance& run = call.instance();
    Render::RenderSection& section = sectionOf(call);
    // The layer goes into the seed so that objects on different layers draw from different seeds;
    // effects add the section's part and movements the item's own seed. The products are taken
    // unsigned so that they wrap instead of overflowing.
    const int32_t layer = section.object ? section.object->layer : section.layer;
    int32_t seed = int32_t(uint32_t(layer) * 1913u);
    if (run.effect)
        seed ^= int32_t(uint32_t(section.part) * 757u);
    else if (run.movementItem)
        seed ^= int32_t(run.movementItem->getRandomSeed());
    int32_t frame = section.frame - section.frameOffset;
    if (!call.isNoneOrNil(seedIndex)) {
        const int32_t g = low32(call.integer(seedIndex));
        // A given seed of 0 or more is added to the run's own seed. A negative one replaces it
        // with its absolute value, so -5 gives seed 5 on every layer. The unsigned subtraction
        // also covers the smallest integer, which has no positive counterpart.
        seed = g < 0 ? int32_t(0u - uint32_t(g)) : int32_t(uint32_t(seed) + uint32_t(g));
    }
    // A frame given by the script replaces the section's, so a constant here keeps the number the
    // same over time.
    if (!call.isNoneOrNil(seedIndex + 1))
        frame = low32(call.integer(seedIndex + 1));
    return randomHash(seed, frame);
}

int rand(ScriptCall& call)
{
    int64_t lo = call.integer(1), hi = call.integer(2);
    if (lo > hi)
        std::swap(lo, hi);
    const uint64_t h = randomState(call, 3);
    // Unsigned all through: the full 64-bit range has no modulus of its own.
    const uint64_t range = uint64_t(hi) - uint64_t(lo) + 1;
    call.pushInteger(int64_t(uint64_t(lo) + (range ? h % range : h)));
    return 1;
}

int rand1(ScriptCall& call)
{
    const uint64_t h = randomState(call, 1);
    // Uses the low 32 bits of the hash, so the result is at least 0 and below 1; 0x80000000 gives
    // 0.5.
    call.pushNumber(double(uint32_t(h)) * 0x1p-32);
    return 1;
}

int interpolation(ScriptCall& call)
{
    const int n = call.count();
    // The arguments are t and four points, which makes 5, 9 or 13 of them for one, two or three
    // dimensions. A count in between falls to the lower dimension, and fewer than 5 ends in an
    // argument error.
    const int dimension = n < 9 ? 1 : n < 13 ? 2 : 3;
    const double t = call.number(1);
    std::array<System::Curve::Point3, 4> p{};
    for (int k = 0; k < 4; ++k) {
        double* at[3] = {&p[k].x, &p[k].y, &p[k].z};
        // Coordinates beyond the dimension stay 0. In two dimensions the y of the third point is
        // argument 2 + 2 * 2 + 1 = 7.
        for (int d = 0; d < dimension; ++d)
            *at[d] = call.number(2 + k * dimension + d);
    }
    const System::Curve::Point3 r = System::Curve::interpolateSpline(t, p[0], p[1], p[2], p[3]);
    const double result[3] = {r.x, r.y, r.z};
    for (int d = 0; d < dimension; ++d)
        call.pushNumber(result[d]);
    return dimension;
}

// Reserved; scripts that call it learn so at once.
int filter(ScriptCall&)
{
    ScriptCall::error("unsupported");
}

} // namespace

uint64_t randomHash(int32_t seed, int32_t frame)
{
    return System::MixingStep::hash(seed, frame);
}

int64_t shift(int64_t value, int64_t count)
{
    const int32_t v = low32(value);
    const int32_t c = low32(count);
    // A count of 33 shifts left by 1, and 1 shifted by 31 gives -2147483648 because the result is
    // read as signed.
    if (c >= 0)
        return static_cast<int32_t>(static_cast<uint32_t>(v) << (uint32_t(c) % 32u));
    // The count is widened before it is negated, since the smallest 32-bit integer has no positive
    // counterpart. Right shifts keep the sign: -8 by -1 gives -4, and by -40 gives -1.
    const uint32_t right = static_cast<uint32_t>(-static_cast<int64_t>(c) % 64);
    return right >= 64 ? (v < 0 ? -1 : 0) : (static_cast<int64_t>(v) >> std::min<uint32_t>(right, 63));
}

std::span<const ScriptFunction> globalFunctions()
{
    // Static because the returned span points into it.
    static const ScriptFunction list[] = {
        scriptFunction<"OR", bitOr>(),
        scriptFunction<"AND", bitAnd>(),
        scriptFunction<"XOR", bitXor>(),
        scriptFunction<"SHIFT", bitShift>(),
        scriptFunction<"RGB", rgb>(),
        scriptFunction<"HSV", hsv>(),
        scriptFunction<"mes", mes>(),
        scriptFunction<"rand", rand>(),
        scriptFunction<"rand1", rand1>(),
        scriptFunction<"rotation", rotation>(),
        scriptFunction<"debug_print", debugPrint>(),
    };
    return list;
}

std::span<const ScriptFunction> objectFunctions()
{
    static const ScriptFunction list[] = {
        scriptFunction<"mes", mes>(),
        scriptFunction<"rand", rand>(),
        scriptFunction<"rand1", rand1>(),
        scriptFunction<"interpolation", interpolation>(),
        scriptFunction<"filter", filter>(),
    };
    return list;
}

} // namespace Plugin::ScriptGlobals
