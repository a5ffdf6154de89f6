#pragma once
// The built-in outlines of figures and shape wipes, built once and shared.
#include "resource/PathData.h"

namespace Resource {

class FigureOutlines {
public:
    enum Kind { Circle, Square, Triangle, Pentagon, Hexagon, Star, Heart, Diamond, Count };

    // Built on first use, under a lock, once per process.
    static const FigureOutlines& get();
    const PathData& outline(Kind kind) const { return *outlines[kind]; }

private:
    FigureOutlines();
    std::unique_ptr<PathData> outlines[Count];
};

} // namespace Resource
