// A coverage mask blended into half-float pixels: every coverage value, over empty pixels
// and over earlier ink, in a translucent and an opaque colour, matches source-over.
#include <gtest/gtest.h>

#include <QImage>
#include <QtCore/qfloat16.h>
#include <array>

#include "platform/draw/MaskBlend.h"

namespace {

using Platform::DrawColor;

std::array<float, 4> pixelAt(const QImage& image, int x, int y)
{
    const auto* p = reinterpret_cast<const qfloat16*>(image.constScanLine(y)) + x * 4;
    return {float(p[0]), float(p[1]), float(p[2]), float(p[3])};
}

TEST(MaskBlend, HalfFloatPixelsTakeSourceOverAtEveryCoverage)
{
    // Rows 0-15 empty, rows 16-31 inked; the mask's 256 coverage values fill each half.
    Platform::CoverageMask mask;
    mask.width = 16;
    mask.height = 32;
    for (int i = 0; i < 16 * 32; ++i)
        mask.coverage.push_back(uint8_t(i % 256));
    const std::array<float, 4> ink{0.1f, 0.2f, 0.3f, 0.5f}; // premultiplied
    for (const DrawColor colour : {DrawColor{1.0f, 0.5f, 0.25f, 0.6f}, DrawColor{0.2f, 0.9f, 0.4f, 1.0f}}) {
        QImage image(16, 32, QImage::Format_RGBA16FPx4_Premultiplied);
        image.fill(Qt::transparent);
        for (int y = 16; y < 32; ++y) {
            auto* p = reinterpret_cast<qfloat16*>(image.scanLine(y));
            for (int x = 0; x < 16 * 4; ++x)
                p[x] = qfloat16(ink[size_t(x % 4)]);
        }
        Platform::blendMask(image, mask, 0, 0, colour, image.rect());
        const std::array<float, 4> source{colour.r * colour.a, colour.g * colour.a, colour.b * colour.a, colour.a};
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x) {
                const float k = mask.coverage[size_t(y * 16 + x)] / 255.0f;
                const auto got = pixelAt(image, x, y);
                for (size_t i = 0; i < 4; ++i) {
                    const float below = y < 16 ? 0.0f : ink[i];
                    const float want = source[i] * k + below * (1.0f - colour.a * k);
                    EXPECT_NEAR(got[i], want, 1e-3f) << "x " << x << " y " << y << " channel " << i;
                }
            }
    }
}

} // namespace
