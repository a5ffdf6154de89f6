// The colour adjustment filters through the harness against CPU references of their
// formulas, and the colour items that a run of expanded-colour filters overrides.
#include "FilterTestSupport.h"

#include <cmath>

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemColor.h"
#include "effect/filter/ColorMath.h"
#include "effect/filter/ExpandedColorFilter.h"
#include "render/RenderSection.h"

namespace {

using namespace FilterTest;
using Effect::ColorMath::fromYuv;
using Effect::ColorMath::toYuv;

class ColorAdjustFilterTest : public Fixture {};

Picture stored(const Picture& p) { return FilterHarness::readBack(*FilterHarness::upload(p)); }

// The colour correction of one pixel, as its formulas say.
Pixel corrected(const Pixel& p, float brightness, float contrast, float hueDegrees, float luminance, float chroma,
    bool saturate)
{
    if (p[3] < 0.001f)
        return p;
    const float k = contrast / 100, b = (brightness / 100 - 1.5f) * k + 0.5f, h = hueDegrees * 0.017453292f;
    std::array<float, 4> c{p[0] / p[3], p[1] / p[3], p[2] / p[3], 1};
    const auto yuv = toYuv(c);
    const float u = yuv.u * std::cos(h) - yuv.v * std::sin(h), v = yuv.u * std::sin(h) + yuv.v * std::cos(h);
    const auto rgb = fromYuv({yuv.y * luminance / 100, u * chroma / 100, v * chroma / 100});
    float a = p[3];
    Pixel out;
    for (int i = 0; i < 3; ++i)
        out[i] = rgb[i] * k + b;
    if (saturate) {
        for (int i = 0; i < 3; ++i)
            out[i] = std::clamp(out[i], 0.0f, 1.0f);
        a = std::clamp(a, 0.0f, 1.0f);
    }
    for (int i = 0; i < 3; ++i)
        out[i] *= a;
    out[3] = a;
    return out;
}

Picture mapped(const Picture& input, const std::function<Pixel(const Pixel&)>& f)
{
    Picture out = input;
    for (Pixel& p : out.pixels)
        p = f(p);
    return out;
}

TEST_F(ColorAdjustFilterTest, ColorCorrectionFollowsItsFormulasAndChangesNothingAtItsDefaults)
{
    const Picture input = stored(noisy(20, 14));
    EXPECT_TRUE(same(runOne("effect.name=色調補正\n", input).image, input, kOnePass));

    struct Case {
        const char* items;
        float brightness, contrast, hue, luminance, chroma;
        bool saturate;
    };
    const Case cases[] = {
        {"明るさ=90\nコントラスト=150\n色相=30\n輝度=120\n彩度=80\n", 90, 150, 30, 120, 80, true},
        {"輝度=0\n彩度=0\n", 100, 100, 0, 0, 0, true},
        {"明るさ=200\n飽和する=0\n", 200, 100, 0, 100, 100, false},
    };
    for (const Case& c : cases) {
        const auto result = runOne(std::string("effect.name=色調補正\n") + c.items, input);
        const Picture expected = mapped(input, [&](const Pixel& p) {
            return corrected(p, c.brightness, c.contrast, c.hue, c.luminance, c.chroma, c.saturate);
        });
        EXPECT_TRUE(same(result.image, expected, kPasses)) << c.items;
    }
    // Without saturation the bright colours pass 1 in the float picture.
    const auto bright = runOne("effect.name=色調補正\n明るさ=200\n飽和する=0\n", filled(2, 2, {0.5f, 0.5f, 0.5f, 1}));
    EXPECT_NEAR(bright.image.at(0, 0)[0], 1.5f, kOnePass);
}

TEST_F(ColorAdjustFilterTest, MonochromeMovesEachPixelTowardsTheColour)
{
    const Picture input = stored(noisy(16, 12, 3));
    EXPECT_TRUE(same(runOne("effect.name=単色化\n強さ=0\n", input).image, input, kOnePass));

    // At full strength without keeping luminance every pixel becomes the colour times its alpha.
    const auto full = runOne("effect.name=単色化\n色=ff8000\n輝度を保持する=0\n", input);
    const Picture tinted = mapped(input, [](const Pixel& p) {
        const auto c = fromYuv(toYuv({1, 128 / 255.0f, 0, 1}));
        return Pixel{c[0] * p[3], c[1] * p[3], c[2] * p[3], p[3]};
    });
    EXPECT_TRUE(same(full.image, tinted, kPasses));

    // Keeping luminance, half strength: only U and V move, half way.
    const auto kept = runOne("effect.name=単色化\n強さ=50\n色=2040c0\n", input);
    const auto key = toYuv({0x20 / 255.0f, 0x40 / 255.0f, 0xc0 / 255.0f, 1});
    const Picture expected = mapped(input, [&](const Pixel& p) {
        const auto own = toYuv({p[0], p[1], p[2], 1});
        const auto c = fromYuv({own.y, own.u + (key.u * p[3] - own.u) * 0.5f, own.v + (key.v * p[3] - own.v) * 0.5f});
        return Pixel{c[0], c[1], c[2], p[3]};
    });
    EXPECT_TRUE(same(kept.image, expected, kPasses));
}

TEST_F(ColorAdjustFilterTest, GradationPaintsAtopThePictureAndFadesToAnUnsetColour)
{
    // A picture opaque at the left, transparent at the right.
    const Picture input = made(40, 30, [](uint32_t x, uint32_t) { return x < 20 ? Pixel{0.2f, 0.4f, 0.6f, 1} : Pixel{}; });
    EXPECT_TRUE(same(runOne("effect.name=グラデーション\n強さ=0\n", input).image, stored(input), kOnePass));

    // 線形 at 角度 90: white on the right side, fading to nothing over 幅 + 1 pixels.
    const float strength = 0.75f;
    const auto result = runOne("effect.name=グラデーション\n強さ=75\n角度=90\n幅=20\n", input);
    const Picture expected = made(40, 30, [&](uint32_t x, uint32_t y) {
        const Pixel d = input.at(x, y);
        const float px = float(x) + 0.5f - 20;
        float t = std::clamp((px + 10.5f) / 21.0f, 0.0f, 1.0f);
        const float w = 1 - t * t * (3 - 2 * t);
        const float g = (1 - w) * strength; // white (premultiplied) times the strength
        Pixel out;
        for (int c = 0; c < 3; ++c)
            out[c] = g * d[3] + d[c] * (1 - g);
        out[3] = d[3];
        (void)y;
        return out;
    });
    EXPECT_TRUE(same(result.image, expected, kPasses));

    // Multiplying a white picture by the gradient draws the same as the plain mode.
    const Picture white = filled(40, 30, {1, 1, 1, 1});
    const auto plain = runOne("effect.name=グラデーション\n形状=円形\n幅=20\n終了色=0000ff\n", white);
    const auto multiplied = runOne("effect.name=グラデーション\n形状=円形\n幅=20\n終了色=0000ff\n合成モード=乗算\n", white);
    EXPECT_TRUE(same(multiplied.image, plain.image, kPasses));
    EXPECT_TRUE(near(plain.image.at(20, 15), {1, 1, 1, 1}, kPasses)) << "the start colour at the centre";
    EXPECT_TRUE(near(plain.image.at(0, 0), {0, 0, 1, 1}, kPasses)) << "the end colour from 幅 on";

    // A blend mode over a coloured, partly transparent picture: the mode's colour at the
    // opacity, atop; where the gradient has faded out the picture stays as it was.
    const Picture mixed = made(40, 30, [](uint32_t x, uint32_t) {
        return x < 20 ? Pixel{0.2f, 0.4f, 0.6f, 1} : Pixel{0.25f, 0.1f, 0.05f, 0.5f};
    });
    const auto multiply = runOne("effect.name=グラデーション\n強さ=80\n形状=円形\n幅=20\n合成モード=乗算\n", mixed);
    const Picture multipliedByMode = made(40, 30, [&](uint32_t x, uint32_t y) {
        const Pixel d = mixed.at(x, y);
        const float t = std::clamp(std::hypot(float(x) + 0.5f - 20, float(y) + 0.5f - 15) / 20, 0.0f, 1.0f);
        const float g = 1 - t * t * (3 - 2 * t); // white fading to transparent
        if (g < 0.001f)
            return d;
        Pixel out;
        for (int c = 0; c < 3; ++c)
            out[c] = 0.8f * d[c] * g * d[3] + d[c] * (1 - 0.8f * g);
        out[3] = d[3];
        return out;
    });
    EXPECT_TRUE(same(multiply.image, multipliedByMode, kPasses));
}

TEST_F(ColorAdjustFilterTest, GradationShapesFollowTheirDistances)
{
    // White to black over a white picture: each pixel shows 1 - w.
    const char* shapes[4] = {"線形", "円形", "矩形", "凸形"};
    const float theta = 30 * float(M_PI / 180), range = 15;
    const float dx = std::sin(theta), dy = -std::cos(theta);
    auto ease = [](float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return t * t * (3 - 2 * t);
    };
    for (int shape = 0; shape < 4; ++shape) {
        const auto result = runOne(std::string("effect.name=グラデーション\n中心X=5\n中心Y=-3\n角度=30\n幅=15\n終了色=000000\n形状=")
                + shapes[shape] + "\n",
            filled(48, 32, {1, 1, 1, 1}));
        const Picture expected = made(48, 32, [&](uint32_t x, uint32_t y) {
            const float px = float(x) + 0.5f - 24 - 5, py = float(y) + 0.5f - 16 + 3;
            const float along = px * dx + py * dy, across = std::fabs(px * -dy + py * dx);
            float w = 0;
            switch (shape) {
            case 0: w = 1 - ease((along + (range + 1) / 2) / (range + 1)); break;
            case 1: w = ease(std::hypot(px, py) / range); break;
            case 2: w = 1 - ease((range - std::fabs(along) - across) / range); break;
            case 3: w = 1 - ease((range - std::fabs(along)) / range); break;
            }
            return Pixel{1 - w, 1 - w, 1 - w, 1};
        });
        EXPECT_TRUE(same(result.image, expected, kPasses)) << shapes[shape];
    }
}

// An object of the real kinds: a text (two colour items), its output, then filters.
struct ColouredObject {
    Edit::Scene scene{0, 0};
    Edit::ObjectRef object = std::make_shared<Edit::Object>();
    Render::RenderSection section;

    explicit ColouredObject(const std::vector<std::pair<const char16_t*, std::string>>& filters, bool text = true)
    {
        auto* service = Effect::EffectService::get();
        if (text) {
            object->effects.push_back(service->createEffect(u"テキスト"));
            object->effects.push_back(service->createEffect(u"標準描画"));
        }
        for (const auto& [name, items] : filters) {
            auto effect = service->createEffect(name);
            System::IniFile document;
            document.loadMemory("[e]\n" + items);
            effect->loadIniSectionParameter(document.getSection("e"));
            object->effects.push_back(effect);
        }
        object->start = 0;
        object->end = 9;
        section = Render::RenderSection(&scene, 0);
        section.setObject(object);
        section.expandedColor = true;
    }
    std::array<float, 4> colour(size_t effect, const char16_t* item)
    {
        auto* found = dynamic_cast<Effect::EffectItemColor*>(object->effects[effect]->findItem(item));
        EXPECT_NE(found, nullptr);
        return found ? found->toColorF(section) : std::array<float, 4>{};
    }
};

TEST_F(ColorAdjustFilterTest, ExpandedColoursOverrideTheColourItemsBeforeThemInOrder)
{
    const std::pair<const char16_t*, std::string> red{u"拡張色設定", "R=255\nG=0\nB=0\n"};
    const std::pair<const char16_t*, std::string> blue{u"拡張色設定", "R=0\nG=0\nB=255\n"};
    const std::array<float, 4> kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1};

    ColouredObject two({red, blue});
    const auto fill = two.colour(0, u"文字色");
    const auto edge = two.colour(0, u"影・縁色");
    EXPECT_EQ(fill, kRed);
    EXPECT_EQ(edge, kBlue);
    two.section.expandedColor = false;
    EXPECT_NE(two.colour(0, u"文字色"), kRed) << "only while the section says an expanded colour is present";

    // Another effect breaks the run: the second colour item keeps its own colour.
    ColouredObject broken({red, {u"色調補正", ""}, blue});
    EXPECT_EQ(broken.colour(0, u"文字色"), kRed);
    EXPECT_NE(broken.colour(0, u"影・縁色"), kBlue);

    // A filter's colour item looks at the run after the filter itself.
    ColouredObject filter({{u"単色化", "色=00ff00\n"}, blue});
    EXPECT_EQ(filter.colour(2, u"色"), kBlue);
    // So does the first filter of a filter object, which has no output effect to pass over.
    ColouredObject filterObject({{u"単色化", "色=00ff00\n"}, blue}, false);
    EXPECT_EQ(filterObject.colour(0, u"色"), kBlue);
    const auto result = runOne("effect.name=拡張色設定\n", stored(noisy(4, 4)));
    EXPECT_TRUE(same(result.image, stored(noisy(4, 4)), 0)) << "the filter itself changes no pixel";
}

} // namespace
