#pragma once
// A tagged text drawn alone into a canvas of the size its measuring pass gives, as the text
// object makes its picture.
#include <cmath>

#include "media/TextDraw.h"
#include "platform/draw/Canvas.h"

namespace TestSupport {

inline Platform::Canvas textPicture(const Media::TextDraw::Parameters& parameters)
{
    Media::TextDraw text(parameters);
    text.drawLines(nullptr);
    Platform::Canvas canvas(int(std::ceil(text.marginLeft + text.width + text.marginRight)),
        int(std::ceil(text.marginTop + text.height + text.marginBottom)), Platform::CanvasFormat::Rgba16F);
    text.draw(canvas);
    return canvas;
}

} // namespace TestSupport
