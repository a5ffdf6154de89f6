/*
 * Holds the arrow, cross, minus and plus glyphs as constant tables of points and lines, each
 * wrapped in a shape that points to its table. The header's extern declarations give the shapes
 * external linkage, which a namespace constant would otherwise lack.
 */
#include "control/IconShapes.h"

#include <array>
#include <vector>

namespace Control::IconShapes {
namespace {

using Triangle = std::array<Platform::DrawPoint, 3>;
using Lines = std::vector<Media::RenderTarget::IconLine>;

// The flat side lies at 0.3 and the tip at 0.75, as y grows downwards.
const Triangle kDown{{{0.2f, 0.3f}, {0.8f, 0.3f}, {0.5f, 0.75f}}};
const Triangle kUp{{{0.2f, 0.7f}, {0.8f, 0.7f}, {0.5f, 0.25f}}};
const Triangle kLeft{{{0.7f, 0.2f}, {0.7f, 0.8f}, {0.25f, 0.5f}}};
const Triangle kRight{{{0.3f, 0.2f}, {0.3f, 0.8f}, {0.75f, 0.5f}}};
const Lines kCrossLines{{0.3f, 0.3f, 0.7f, 0.7f, 0.15f}, {0.3f, 0.7f, 0.7f, 0.3f, 0.15f}};
const Lines kMinusLines{{0.15f, 0.5f, 0.7f, 0.5f, 0.15f}};
// The strokes cross at (0.6, 0.5), right of the middle.
const Lines kPlusLines{{0.6f, 0.32f, 0.6f, 0.68f, 0.15f}, {0.28f, 0.5f, 0.92f, 0.5f, 0.15f}};

} // namespace

const Shape kDownArrow{&kDown, nullptr, nullptr};
const Shape kUpArrow{&kUp, nullptr, nullptr};
const Shape kLeftArrow{&kLeft, nullptr, nullptr};
const Shape kRightArrow{&kRight, nullptr, nullptr};
const Shape kCross{nullptr, nullptr, &kCrossLines};
const Shape kMinus{nullptr, nullptr, &kMinusLines};
const Shape kPlus{nullptr, nullptr, &kPlusLines};

} // namespace Control::IconShapes
