#pragma once
// The glyphs of the widget set, in unit coordinates across a button's width and height.
#include "media/RenderTarget.h"

namespace Control::IconShapes {

using Shape = Media::RenderTarget::IconShape;

extern const Shape kDownArrow;
extern const Shape kUpArrow;
extern const Shape kLeftArrow;
extern const Shape kRightArrow;
extern const Shape kCross;
extern const Shape kMinus;
extern const Shape kPlus;

} // namespace Control::IconShapes
