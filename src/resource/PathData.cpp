/*
 * Replays the recorded commands through one scale and offset per axis.
 */
#include "resource/PathData.h"

namespace Resource {

Platform::DrawPath PathData::createPathGeometry(float toLeft, float toTop, float toWidth, float toHeight) const
{
    Platform::DrawPath path;
    double scaleX = static_cast<double>(toWidth) / width;
    double scaleY = static_cast<double>(toHeight) / height;
    // The box's corner lands on the target's: box -1 to 1 onto 0 to 100 gives scale 50, offset 50.
    PathTransform transform{&path, toLeft - left * scaleX, toTop - top * scaleY, scaleX, scaleY};
    for (const auto& command : commands)
        command->apply(transform);
    return path;
}

} // namespace Resource
