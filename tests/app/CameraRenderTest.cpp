// The camera control and its lights through the real program: tarvok2-render draws a red
// square under a カメラ制御 with and without lights, bloom and a moved eye.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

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

struct Point {
    double x = -1, y = -1;
};

// The alpha-weighted middle of the pixels of a colour (to within 1 of each channel) and the
// weight itself: where a square landed, its partly covered edges counted by their part.
Point middleOf(const QImage& image, QColor colour, double* weight = nullptr)
{
    double sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 0 || std::abs(c.red() - colour.red()) > 1 || std::abs(c.green() - colour.green()) > 1
                || std::abs(c.blue() - colour.blue()) > 1)
                continue;
            const double a = c.alpha() / 255.0;
            sum += a;
            sx += a * (x + 0.5);
            sy += a * (y + 0.5);
        }
    if (weight)
        *weight = sum;
    return sum > 0 ? Point{sx / sum, sy / sum} : Point{};
}

// Where a point of the world lands in a frame of w x h seen by a camera: a left-handed view
// from the eye towards the target (up along +y), turned by the roll about the line of sight,
// and the perspective of focal length f (screen y grows downwards, like the world's).
Point seenAt(const std::array<double, 3>& eye, std::array<double, 3> target, double roll, double f,
    const std::array<double, 3>& p, double w = 320, double h = 240)
{
    using V = std::array<double, 3>;
    auto sub = [](V a, V b) { return V{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    auto dot = [](V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    auto unit = [&](V a) {
        const double l = std::sqrt(dot(a, a));
        return V{a[0] / l, a[1] / l, a[2] / l};
    };
    auto cross = [](V a, V b) { return V{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; };
    if (eye == target)
        target[2] += 1;
    const V z = unit(sub(target, eye)), x = unit(cross({0, 1, 0}, z)), y = cross(z, x);
    const V d = sub(p, eye);
    const double vx = dot(d, x), vy = dot(d, y), depth = dot(d, z);
    const double a = roll * 0.017453292, rx = vx * std::cos(a) - vy * std::sin(a), ry = vx * std::sin(a) + vy * std::cos(a);
    return {w / 2 + rx * f / depth, h / 2 + ry * f / depth};
}

// The middle of the outline of a square (of a side, facing -z, at a centre) as a camera
// sees it: perspective moves it off the seen centre of a square the view meets at a slant.
Point squareSeenAt(const std::array<double, 3>& eye, const std::array<double, 3>& target, double roll, double f,
    const std::array<double, 3>& centre, double side)
{
    const double h = side / 2;
    Point p[4];
    const double corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    for (int i = 0; i < 4; ++i)
        p[i] = seenAt(eye, target, roll, f, {centre[0] + corners[i][0], centre[1] + corners[i][1], centre[2]});
    double area = 0, cx = 0, cy = 0;
    for (int i = 0; i < 4; ++i) {
        const Point a = p[i], b = p[(i + 1) % 4];
        const double c = a.x * b.y - b.x * a.y;
        area += c;
        cx += (a.x + b.x) * c;
        cy += (a.y + b.y) * c;
    }
    return {cx / (3 * area), cy / (3 * area)};
}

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

TEST_F(CameraRenderTest, TheViewFollowsTheFieldOfViewRollTargetAndTargetLayer)
{
    // A red marker seen by a camera of each kind, one a frame: 視野角 60 (focal length
    // 120 / tan 30), 傾き 30, a target offset, an eye on its target (looking along +z), a
    // target following the objects of layers 4 and 5 in turn (frames 4 to 6, moving straight
    // between them), a target layer with nothing on it, and a target layer naming the
    // camera's own (the target keeps beside the moving eye).
    const std::string red = square(20, "ff0000");
    render(sceneHeader(320, 240) + object(0, 0, 0, 0, {"カメラ制御\n視野角=60"})
            + object(1, 0, 1, 1, {"カメラ制御\n傾き=30"}) + object(2, 0, 2, 2, {"カメラ制御\n目標X=200\n目標Y=-50"})
            + object(3, 0, 3, 3, {"カメラ制御\nZ=0"})
            + object(4, 0, 4, 6, {"カメラ制御\n目標レイヤー=4,5,直線移動,0"})
            + object(5, 0, 7, 7, {"カメラ制御\n目標レイヤー=8\n目標X=50"})
            + object(6, 0, 8, 8, {"カメラ制御\nX=100\nY=30\n目標レイヤー=1\n目標Z=1"})
            + object(7, 2, 0, 2, {square(60, "ff0000"), "標準描画\nX=100\nY=-20"})
            + object(8, 2, 3, 3, {red, "標準描画\nX=100\nZ=2048"}) + object(9, 2, 4, 8, {red, "標準描画\nX=100\nY=20"})
            + object(10, 3, 4, 6, {square(20, "00ff00"), "標準描画\nX=200"})
            + object(11, 4, 4, 6, {square(20, "0000ff"), "標準描画\nY=100"}),
        0, 8);
    const double f60 = 120 / std::tan(30 * 0.017453292);
    const std::array<double, 3> eye{0, 0, -1024}, marker{100, -20, 0}, small{100, 20, 0};
    const Point expected[] = {squareSeenAt(eye, {0, 0, 0}, 0, f60, marker, 60),
        squareSeenAt(eye, {0, 0, 0}, 30, 1024, marker, 60), squareSeenAt(eye, {200, -50, 0}, 0, 1024, marker, 60),
        squareSeenAt({0, 0, 0}, {0, 0, 0}, 0, 1024, {100, 0, 2048}, 20),
        squareSeenAt(eye, {200, 0, 0}, 0, 1024, small, 20), squareSeenAt(eye, {100, 50, 0}, 0, 1024, small, 20),
        squareSeenAt(eye, {0, 100, 0}, 0, 1024, small, 20), squareSeenAt(eye, {50, 0, 0}, 0, 1024, small, 20),
        squareSeenAt({100, 30, -1024}, {100, 30, -1023}, 0, 1024, small, 20)};
    for (int i = 0; i < 9; ++i) {
        double weight = 0;
        const Point seen = middleOf(frame(i), QColor(255, 0, 0), &weight);
        EXPECT_NEAR(seen.x, expected[i].x, 0.75) << "frame " << i;
        EXPECT_NEAR(seen.y, expected[i].y, 0.75) << "frame " << i;
        if (i == 0) {
            const double side = 60 * f60 / 1024;
            EXPECT_NEAR(weight, side * side, 2 * side) << "the square is drawn at the focal length's scale";
        }
    }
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
    // onto its shadow. Frame 1 has no shadows. In frames 2 and 3 the green square is
    // translucent: below half opaque it casts no shadow, above it casts a whole one. In
    // frame 4 the green square is above the middle, so its shadow falls straight behind it,
    // above the middle too; in frame 5 the light comes from 8 degrees above (緯度 8), so the
    // shadow falls lower on the red square, 500 x tan 8 below the green one.
    const std::string green = square(40, "00ff00");
    render(sceneHeader(320, 240) + object(0, 0, 0, 5, {"カメラ制御"})
            + object(1, 1, 0, 0, {"並行光源(カメラ制御)\n影の範囲=1000"})
            + object(2, 1, 1, 1, {"並行光源(カメラ制御)\n影を付ける=0"})
            + object(3, 1, 2, 4, {"並行光源(カメラ制御)\n影の範囲=1000"})
            + object(4, 1, 5, 5, {"並行光源(カメラ制御)\n緯度=8\n影の範囲=1000"})
            + object(5, 2, 0, 5, {square(200, "ff0000"), "標準描画"}) + object(6, 3, 0, 1, {green, "標準描画\nX=-30\nZ=-500"})
            + object(7, 3, 2, 2, {green, "標準描画\nX=-30\nZ=-500\n透明度=60"})
            + object(8, 3, 3, 3, {green, "標準描画\nX=-30\nZ=-500\n透明度=40"})
            + object(9, 3, 4, 4, {green, "標準描画\nY=-60\nZ=-500"})
            + object(10, 3, 5, 5, {green, "標準描画\nX=-30\nZ=-500"}),
        0, 5);
    const QImage shadowed = frame(0), plain = frame(1);
    const QColor inShadow = shadowed.pixelColor(145, 120), inLight = shadowed.pixelColor(200, 120);
    EXPECT_EQ(inShadow.green(), 0) << "the red square, past the green one";
    EXPECT_LT(inShadow.red(), inLight.red() - 20);
    EXPECT_NEAR(inLight.red(), plain.pixelColor(200, 120).red(), 1);
    EXPECT_NEAR(plain.pixelColor(145, 120).red(), plain.pixelColor(200, 120).red(), 1);
    EXPECT_NEAR(frame(2).pixelColor(145, 120).red(), inLight.red(), 1) << "40% opaque: no shadow";
    EXPECT_NEAR(frame(3).pixelColor(145, 120).red(), inShadow.red(), 1) << "60% opaque: shadowed";
    // The red square at y -60 (row 60) lies behind the green one, whose picture ends at row
    // 42; row 180 mirrors it below the middle.
    const QImage above = frame(4);
    EXPECT_NEAR(above.pixelColor(160, 65).red(), inShadow.red(), 1) << "the shadow behind the square";
    EXPECT_NEAR(above.pixelColor(160, 180).red(), inLight.red(), 1) << "nothing shadows the mirrored place";
    // From above, the shadow of the square at x -30 lands at y 500 tan 8 = 70 (row 190).
    const QImage fromAbove = frame(5);
    EXPECT_NEAR(fromAbove.pixelColor(130, 190).red(), inShadow.red(), 1) << "the shadow falls away from the light";
    EXPECT_NEAR(fromAbove.pixelColor(130, 50).red(), inLight.red(), 1);
}

TEST_F(CameraRenderTest, OutsideItsShadowWindowALightLitsAsIfItCastNoShadow)
{
    // A grey plane 1600 wide seen from five times as far as the default eye: left of column
    // 60 it lies outside the light's shadow window (1000 wide, 500 each side of the middle),
    // where the shadow map is read past its edge. Nothing is there to cast a shadow, so the
    // plane is lit as by a light that casts none (frame 1), in the window and outside it.
    render(sceneHeader(320, 240) + object(0, 0, 0, 1, {"カメラ制御\nZ=-5120"})
            + object(1, 1, 0, 0, {"並行光源(カメラ制御)\n影の範囲=1000"})
            + object(2, 1, 1, 1, {"並行光源(カメラ制御)\n影を付ける=0"})
            + object(3, 2, 0, 1, {square(1600, "404040"), "標準描画"}),
        0, 1);
    const QImage windowed = frame(0), unshadowed = frame(1);
    for (int x : {3, 40, 100, 160, 316}) {
        const QColor lit = unshadowed.pixelColor(x, 120);
        EXPECT_GT(lit.red(), 0x40) << x; // in shadow it would keep half its grey
        EXPECT_NEAR(windowed.pixelColor(x, 120).red(), lit.red(), 1) << x;
    }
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

// Towards a parallel light of 緯度, 経度 and 傾き (degrees): (0, 0, -1) turned by Rx(-緯度),
// then Ry(-経度), then Rz(傾き), row vector times matrix, as the left-handed rotations do.
std::array<float, 3> towardsLight(double latitude, double longitude, double tilt)
{
    const double k = 0.017453292, a = -latitude * k, b = -longitude * k, c = tilt * k;
    double x = 0, y = 0, z = -1;
    double ny = y * std::cos(a) - z * std::sin(a), nz = y * std::sin(a) + z * std::cos(a);
    y = ny, z = nz;
    double nx = x * std::cos(b) + z * std::sin(b);
    nz = -x * std::sin(b) + z * std::cos(b);
    x = nx, z = nz;
    nx = x * std::cos(c) - y * std::sin(c);
    ny = x * std::sin(c) + y * std::cos(c);
    return {float(nx), float(ny), float(z)};
}

TEST_F(CameraRenderTest, LightsOfAnyAngleColourAndBrightnessTheGlossAndTheCameraOptionsDrawAsSaid)
{
    // Frame 0: a coloured parallel light turned every way, brighter than full (nothing left of
    // the ambient term), and a blue ambient light, over a grey square. Frame 1: a weak light
    // (0.8 of the ambient term left) on a square of glossiness 20. Frames 2 to 4, seen from
    // the side: a square turned to face the camera; a back face the option hides; the same
    // back face shown. Frames 5 and 6: a weak light from above, then turned to the right, on
    // a large glossy surface.
    const std::string grey = square(100, "808080"), red = square(100, "ff0000");
    const std::string side = "カメラ制御\nX=500\nZ=-900";
    render(sceneHeader(320, 240) + object(0, 0, 0, 1, {"カメラ制御"})
            + object(1, 1, 0, 0, {"並行光源(カメラ制御)\n緯度=30\n経度=20\n傾き=10\n明るさ=150\n色=ffc080\n影を付ける=0"})
            + object(2, 2, 0, 0, {"環境光(カメラ制御)\n明るさ=20\n色=8080ff"})
            + object(3, 1, 1, 1, {"並行光源(カメラ制御)\n明るさ=20\n影を付ける=0"})
            + object(4, 3, 0, 0, {grey, "標準描画"}) + object(5, 3, 1, 1, {grey, "標準描画", "材質設定(カメラ制御)\n光沢度=20"})
            + object(6, 0, 2, 4, {side})
            + object(7, 3, 2, 2, {red, "標準描画", "カメラ制御オプション\nオブジェクトの向き=カメラの方を向く"})
            + object(8, 3, 3, 3, {red, "標準描画\nY軸回転=180", "カメラ制御オプション\n裏面を表示しない=1"})
            + object(9, 3, 4, 4, {red, "標準描画\nY軸回転=180"}) + object(10, 0, 5, 6, {"カメラ制御"})
            + object(11, 1, 5, 5, {"並行光源(カメラ制御)\n緯度=5\n明るさ=10\n影を付ける=0"})
            + object(12, 1, 6, 6, {"並行光源(カメラ制御)\n緯度=5\n傾き=90\n明るさ=10\n影を付ける=0"})
            + object(13, 3, 5, 6, {square(300, "404040"), "標準描画", "材質設定(カメラ制御)\n光沢度=90"}),
        0, 6);
    const float n[3] = {0, 0, -1}, v[3] = {0, 0, -1}, g = 128 / 255.0f;
    const auto l0 = towardsLight(30, 20, 10), l1 = towardsLight(0, 0, 0);
    const float light[3] = {1.0f, 192 / 255.0f, 128 / 255.0f}, ambient[3] = {128 / 255.0f, 128 / 255.0f, 1.0f};
    const QColor first = frame(0).pixelColor(160, 120), second = frame(1).pixelColor(160, 120);
    const int firstSeen[3] = {first.red(), first.green(), first.blue()};
    const int secondSeen[3] = {second.red(), second.green(), second.blue()};
    for (int c = 0; c < 3; ++c) {
        const float lit = g * litBy(n, v, l0.data(), 1.5f * light[c], 0.2f * ambient[c], 0.7f);
        EXPECT_NEAR(firstSeen[c], 255 * lit, 1.5) << "channel " << c;
        EXPECT_NEAR(secondSeen[c], 255 * g * litBy(n, v, l1.data(), 0.2f, 0.8f, 0.2f), 1.5) << "channel " << c;
    }

    // Facing the camera the square is as large as its distance says; turned away it shows
    // less, and with its back hidden nothing.
    const double reach = 1024 / std::sqrt(500.0 * 500.0 + 900.0 * 900.0);
    double facing = 0, hidden = 0, back = 0;
    middleOf(frame(2), QColor(255, 0, 0), &facing);
    middleOf(frame(3), QColor(255, 0, 0), &hidden);
    middleOf(frame(4), QColor(255, 0, 0), &back);
    EXPECT_NEAR(facing, 100 * 100 * reach * reach, 150);
    EXPECT_EQ(hidden, 0);
    EXPECT_GT(back, 8000);
    EXPECT_LT(back, facing - 500);

    // A glossy surface shows its highlight where the eye sees the light mirrored: where the
    // ray to the eye and the light's direction meet the normal at equal angles, the point
    // 1024 x tan 5 = 89.6 from the middle towards the light: above it for a light from 5
    // degrees above, to the right once 傾き turns that light by 90 degrees.
    const Point highlights[] = {{160, 120 - 89.6}, {160 + 89.6, 120}};
    for (int i = 0; i < 2; ++i) {
        const QImage glossy = frame(5 + i);
        double sum = 0, sx = 0, sy = 0;
        for (int y = 0; y < glossy.height(); ++y)
            for (int x = 0; x < glossy.width(); ++x)
                if (glossy.pixelColor(x, y).red() > 230) {
                    sum += 1;
                    sx += x + 0.5;
                    sy += y + 0.5;
                }
        ASSERT_GT(sum, 0) << "frame " << 5 + i;
        EXPECT_NEAR(sx / sum, highlights[i].x, 1.5) << "frame " << 5 + i;
        EXPECT_NEAR(sy / sum, highlights[i].y, 1.5) << "frame " << 5 + i;
    }
}

// The alpha a light bloom leaves around a bright picture whose bright part is the mask m
// (1 inside at full glow, 0 outside), in a frame of w x h that is clear outside it: the mask
// blurred by boxes of (2 r + 1) texels across then down (outside texels count 0), twice by
// r/16, then once each by r/8, r/4 and r/2, added after the second blur and after each
// further one with the factor k = r x s / 800 (alpha: src k + dst (1 - src)).
std::vector<double> bloomAlpha(std::vector<double> m, int w, int h, int r, double s)
{
    auto blur = [&](int rho) {
        if (rho <= 0)
            return;
        std::vector<double> across(m.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                for (int i = std::max(0, x - rho); i <= std::min(w - 1, x + rho); ++i)
                    sum += m[size_t(y * w + i)];
                across[size_t(y * w + x)] = sum / (2 * rho + 1);
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                for (int i = std::max(0, y - rho); i <= std::min(h - 1, y + rho); ++i)
                    sum += across[size_t(i * w + x)];
                m[size_t(y * w + x)] = sum / (2 * rho + 1);
            }
    };
    const double k = r * s / 800;
    std::vector<double> alpha(m.size(), 0.0);
    auto add = [&] {
        for (size_t i = 0; i < m.size(); ++i)
            alpha[i] = m[i] * k + alpha[i] * (1 - m[i]);
    };
    blur(r / 16);
    blur(r / 16);
    add();
    for (int rho : {r / 8, r / 4, r / 2}) {
        blur(rho);
        add();
    }
    return alpha;
}

TEST_F(CameraRenderTest, ALightBloomGlowsAroundTheBrightPartAsItsBlursSay)
{
    // A white square lit far past white by a light at 明るさ 200 straight at it: its bright
    // part is the whole square at full glow. Frame 0 blooms with 強さ 100 and 拡散 32, frame 1
    // with 強さ 150 and 拡散 10 (the two smallest blurs are none), frame 2 not at all.
    render(sceneHeader(128, 96) + object(0, 0, 0, 2, {"カメラ制御"})
            + object(1, 1, 0, 2, {"並行光源(カメラ制御)\n明るさ=200\n影を付ける=0"})
            + object(2, 2, 0, 0, {"ライトブルーム(カメラ制御)\n強さ=100\n拡散=32"})
            + object(3, 2, 1, 1, {"ライトブルーム(カメラ制御)\n強さ=150\n拡散=10"})
            + object(4, 3, 0, 2, {square(32, "ffffff"), "標準描画"}),
        0, 2);
    const QImage plain = frame(2);
    std::vector<double> mask(size_t(128 * 96));
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x)
            mask[size_t(y * 128 + x)] = plain.pixelColor(x, y).alpha() > 128 ? 1.0 : 0.0;
    ASSERT_EQ(std::count(mask.begin(), mask.end(), 1.0), 32 * 32);
    const struct {
        int frame, spread;
        double strength;
    } cases[] = {{0, 32, 1.0}, {1, 10, 1.5}};
    for (const auto& c : cases) {
        const std::vector<double> expected = bloomAlpha(mask, 128, 96, c.spread, c.strength);
        const QImage bloomed = frame(c.frame);
        double worst = 0, most = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 128; ++x) {
                const size_t i = size_t(y * 128 + x);
                if (mask[i] != 0)
                    continue;
                worst = std::max(worst, std::abs(bloomed.pixelColor(x, y).alphaF() - expected[i]));
                most = std::max(most, expected[i]);
            }
        EXPECT_GT(most, 0.01) << "frame " << c.frame << " glows around the square";
        EXPECT_LT(worst, 1.0 / 255) << "frame " << c.frame;
    }
}

} // namespace
