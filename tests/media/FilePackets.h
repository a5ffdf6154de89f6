#pragma once
// The packets of the first video stream of a media file, read through libavformat into
// memory: what the program's AVI reader will hand its video decompressors. Used by the
// decoder tests and the decoding benchmark.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "media/VideoPacketSource.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace MediaTest {

// The packets of the first video stream in stored order, with their key-frame marks.
class FilePackets final : public Media::VideoPacketSource {
public:
    explicit FilePackets(const std::string& path)
    {
        AVFormatContext* context = nullptr;
        if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
            return;
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(context, packet) >= 0) {
            if (context->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                packets.push_back({std::string(reinterpret_cast<const char*>(packet->data), size_t(packet->size)),
                    (packet->flags & AV_PKT_FLAG_KEY) != 0});
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        avformat_close_input(&context);
    }
    int32_t getFrameCount() const override { return int32_t(packets.size()); }
    int32_t getKeyFrame(int32_t frame) const override
    {
        for (int32_t i = frame; i > 0; --i)
            if (packets[i].key)
                return i;
        return 0;
    }
    bool readPacket(int32_t frame, System::DataBuffer& bytes, bool& keyFrame) override
    {
        ++reads;
        const Packet& p = packets.at(size_t(frame));
        bytes.allocMemory(uint32_t(p.bytes.size()));
        if (!p.bytes.empty())
            std::memcpy(bytes.data(), p.bytes.data(), p.bytes.size());
        keyFrame = p.key;
        return true;
    }
    int keyFrames() const
    {
        return int(std::count_if(packets.begin(), packets.end(), [](const Packet& p) { return p.key; }));
    }
    int reads = 0;

private:
    struct Packet {
        std::string bytes;
        bool key;
    };
    std::vector<Packet> packets;
};

} // namespace MediaTest
