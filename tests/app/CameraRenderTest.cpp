// The camera control and its lights through the real program: tarvok2-render draws a red
// square under a カメラ制御 with and without lights, bloom and a moved eye.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/ProjectText.h"
#include "app/RenderFixture.h"

using TestSupport::object;
using TestSupport::sceneHeader;
using TestSupport::square;

namespace {

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Where the pixels are red (to within 1) and opaque; and how many other pixels are not clear.
Box redBox(const QImage& image, int* others = nullptr)
{
    Box box;
    int stray = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() >= 254 && c.green() <= 1 && c.blue() <= 1 && c.alpha() >= 254) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            } else if (c.alpha() != 0) {
                ++stray;
            }
        }
    if (others)
        *others = stray;
    return box;
}

class CameraRenderTest : public TestSupport::RenderFixture {};

TEST_F(CameraRenderTest, ADefaultCameraDrawsAsNoCameraAndAFartherEyeHalvesTheSquare)
{
    // Frame 0: no camera. Frame 1: a default camera. Frame 2: a camera twice as far. Frame
    // 3: a default camera with a light bloom below it (nothing brighter than white).
    render(sceneHeader(320, 240) + object(0, 0, 1, 1, {"カメラ制御"})
            + object(1, 0, 2, 2, {"カメラ制御\nZ=-2048"}) + object(2, 0, 3, 3, {"カメラ制御"})
            + object(3, 1, 3, 3, {"ライトブルーム(カメラ制御)"})
            + object(4, 2, 0, 3, {square(100, "ff0000"), "標準描画"}),
        0, 3);

    const QImage plain = frame(0);
    int others = -1;
    const Box box = redBox(plain, &others);
    EXPECT_EQ(box.left, 110);
    EXPECT_EQ(box.right, 209);
    EXPECT_EQ(box.top, 70);
    EXPECT_EQ(box.bottom, 169);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(frame(1), plain) << "the default camera sees as the plain perspective";
    EXPECT_EQ(frame(3), plain) << "bloom over a frame of luma at most 1";

    const Box far = redBox(frame(2));
    EXPECT_EQ(far.left, 135);
    EXPECT_EQ(far.right, 184);
    EXPECT_EQ(far.top, 95);
    EXPECT_EQ(far.bottom, 144);
}

TEST_F(CameraRenderTest, AnAmbientLightScalesTheLitSurfaces)
{
    render(sceneHeader(320, 240) + object(0, 0, 0, 0, {"カメラ制御"})
            + object(1, 1, 0, 0, {"環境光(カメラ制御)\n明るさ=50"})
            + object(2, 2, 0, 0, {square(100, "ff0000"), "標準描画"}),
        0, 0);
    const QImage lit = frame(0);
    const QColor middle = lit.pixelColor(160, 120);
    EXPECT_NEAR(middle.red(), 128, 1);
    EXPECT_EQ(middle.green(), 0);
    EXPECT_EQ(middle.alpha(), 255);
    EXPECT_EQ(lit.pixelColor(20, 20).alpha(), 0) << "nothing lit where nothing was drawn";
}

TEST_F(CameraRenderTest, AParallelLightFromTheFrontAddsToTheAmbientTerm)
{
    // A light at 明るさ 50 straight at the surface: half the colour stays as the ambient
    // factor and the light adds its diffuse and specular parts, so the square is brighter
    // than the half of an ambient light alone. Frame 1 casts shadows as well: nothing lies
    // between the light and the square, so it is lit the same.
    render(sceneHeader(320, 240) + object(0, 0, 0, 1, {"カメラ制御"})
            + object(1, 1, 0, 0, {"並行光源(カメラ制御)\n影を付ける=0"})
            + object(2, 1, 1, 1, {"並行光源(カメラ制御)"})
            + object(3, 2, 0, 1, {square(100, "ff0000"), "標準描画"}),
        0, 1);
    const QColor middle = frame(0).pixelColor(160, 120);
    EXPECT_GT(middle.red(), 160);
    EXPECT_EQ(middle.green(), 0);
    EXPECT_EQ(middle.alpha(), 255);
    const QColor shadowing = frame(1).pixelColor(160, 120);
    EXPECT_NEAR(shadowing.red(), middle.red(), 1);
    EXPECT_EQ(shadowing.alpha(), 255);
}

TEST_F(CameraRenderTest, ASquareBeforeTheLightShadowsTheOneBehindIt)
{
    // A light straight at the red square (its shadow window 1000 wide) and a small green one
    // 500 in front of it, left of the middle: the eye sees past the green square's right edge
    // onto its shadow. Frame 1 has no shadows.
    render(sceneHeader(320, 240) + object(0, 0, 0, 1, {"カメラ制御"})
            + object(1, 1, 0, 0, {"並行光源(カメラ制御)\n影の範囲=1000"})
            + object(2, 1, 1, 1, {"並行光源(カメラ制御)\n影を付ける=0"})
            + object(3, 2, 0, 1, {square(200, "ff0000"), "標準描画"}) + object(4, 3, 0, 1, {square(40, "00ff00"), "標準描画\nX=-30\nZ=-500"}),
        0, 1);
    const QImage shadowed = frame(0), plain = frame(1);
    const QColor inShadow = shadowed.pixelColor(145, 120), inLight = shadowed.pixelColor(200, 120);
    EXPECT_EQ(inShadow.green(), 0) << "the red square, past the green one";
    EXPECT_LT(inShadow.red(), inLight.red() - 20);
    EXPECT_NEAR(inLight.red(), plain.pixelColor(200, 120).red(), 1);
    EXPECT_NEAR(plain.pixelColor(145, 120).red(), plain.pixelColor(200, 120).red(), 1);
}

// The light model of the lighting pass for one directional light of colour col (grey) over
// the ambient term: n the surface normal, v the unit ray towards the eye, l the unit
// direction towards the light, gloss the surface's glossiness.
float litBy(const float n[3], const float v[3], const float l[3], float col, float ambient, float gloss)
{
    auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    auto saturate = [](float x) { return std::clamp(x, 0.0f, 1.0f); };
    float h[3] = {v[0] + l[0], v[1] + l[1], v[2] + l[2]};
    const float length = std::sqrt(dot(h, h));
    for (float& c : h)
        c /= length;
    const float rho = (1 - gloss) * (1 - gloss), a = rho * rho;
    const float f = 0.04f + 0.96f * std::pow(1 - saturate(dot(h, l)), 5.0f);
    const float nl = saturate(dot(n, l)), nh = saturate(dot(n, h)), nv = saturate(dot(n, v));
    const float d = a / std::pow(nh * nh * (a - 1) + 1, 2.0f);
    const float vis = 0.5f / (nl * std::sqrt(nv * nv * (1 - a) + a) + nv * std::sqrt(nl * nl * (1 - a) + a) + 0.00001f);
    return ambient + col * ((1 - f) + f * d * vis) * nl;
}

TEST_F(CameraRenderTest, ABackFaceIsLitFromTheSideItShowsTranslucentOrNot)
{
    // A light at 明るさ 50 from 60 degrees to the right, shining on a red square that faces
    // the eye (frames 0 and 2) or is turned to show its back (frames 1 and 3); frames 0 and 1
    // half transparent, so they are lit in the translucent layer. The side seen is lit by the
    // normal pointing back at the eye in all four.
    const std::string red = square(100, "ff0000");
    render(sceneHeader(320, 240) + object(0, 0, 0, 3, {"カメラ制御"})
            + object(1, 1, 0, 3, {"並行光源(カメラ制御)\n経度=60\n影を付ける=0"})
            + object(2, 2, 0, 0, {red, "標準描画\n透明度=50"})
            + object(3, 2, 1, 1, {red, "標準描画\n透明度=50\nY軸回転=180"})
            + object(4, 2, 2, 2, {red, "標準描画"}) + object(5, 2, 3, 3, {red, "標準描画\nY軸回転=180"}),
        0, 3);
    // Towards the light: (0, 0, -1) turned by -60 degrees about y.
    const float n[3] = {0, 0, -1}, v[3] = {0, 0, -1}, l[3] = {std::sin(1.0471976f), 0, -std::cos(1.0471976f)};
    const float lit = std::min(litBy(n, v, l, 0.5f, 0.5f, 0.7f), 1.0f);
    ASSERT_LT(lit, 0.9f) << "the light model leaves the red below white";
    for (int i = 0; i < 4; ++i) {
        const QColor middle = frame(i).pixelColor(160, 120);
        EXPECT_NEAR(middle.red(), 255 * lit, 2) << "frame " << i;
        EXPECT_EQ(middle.green(), 0) << "frame " << i;
        EXPECT_NEAR(middle.alpha(), i < 2 ? 128 : 255, 1) << "frame " << i;
    }
}

} // namespace
