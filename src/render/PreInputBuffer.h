#pragma once
// The common base of the rendering buffers that effects request in their preparation step
// (the picture before a scene change, a scene's sound for one frame); held by the section
// and by effects as shared references to this base.
namespace Render {

class PreInputBuffer {
public:
    PreInputBuffer() = default;
    virtual ~PreInputBuffer() = default;
    PreInputBuffer(const PreInputBuffer&) = delete;
    PreInputBuffer& operator=(const PreInputBuffer&) = delete;
};

} // namespace Render
