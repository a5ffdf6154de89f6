#pragma once
// Where a video decompressor reads the packets of its stream: one packet per frame in
// stored order, with the key-frame marks of the index. The AVI reader implements it.
#include <cstdint>

#include "system/File.h"

namespace Media {

class VideoPacketSource {
public:
    virtual ~VideoPacketSource() = default;
    virtual int32_t getFrameCount() const = 0;
    // The key frame at or before frame (0 when none is marked before it).
    virtual int32_t getKeyFrame(int32_t frame) const = 0;
    // The packet of frame (size 0 for a frame stored empty, which repeats the previous
    // picture); false when it cannot be read.
    virtual bool readPacket(int32_t frame, System::DataBuffer& bytes, bool& keyFrame) = 0;
};

} // namespace Media
