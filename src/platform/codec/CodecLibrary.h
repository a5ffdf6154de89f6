#pragma once
// What the audio and video codecs share: the tag tables of the container formats, through
// which a WAVE format tag or an AVI FourCC names a libavcodec decoder, and FFmpeg's own
// messages routed to the program's log.
#include <cstdint>
#include <string>
#include <vector>

struct AVCodec;
struct AVCodecContext;

namespace Platform::Codec {

// Sends FFmpeg's errors to the program's log (once per process; later calls do nothing).
void routeLibraryLog();
// Every decoder in libavcodec for the WAVE format tag / the FourCC (case ignored when the
// exact code is unknown), the preferred one first. Empty when none is known.
std::vector<const AVCodec*> findAudioDecoders(uint32_t formatTag);
std::vector<const AVCodec*> findVideoDecoders(uint32_t fourcc);
// Gives the decoder a padded copy of its setup bytes (before it is opened).
void setExtradata(AVCodecContext* context, const std::vector<uint8_t>& bytes);
// FFmpeg's text for an error code.
std::string errorText(int error);

} // namespace Platform::Codec
