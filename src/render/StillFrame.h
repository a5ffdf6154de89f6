#pragma once
// Whether a frame draws exactly what another frame drew. A title over a still picture looks
// the same for its whole length; playback then draws it once and hands the same picture out
// for the frames after it.
//
// The key names everything the frame's drawing depends on: the scene's size and, layer by
// layer, the layer's offset and the object drawn there with the text form of every item of
// its enabled effects. Only objects built from effects known to draw the same at every frame
// of the object, whose numeric items stay put, have a key; a frame showing any other object
// (a movie, a moving item, a control or filter object, a script) has none and is drawn.
#include <cstdint>
#include <optional>
#include <string>

namespace Edit {
class Object;
class Scene;
}

namespace Render::StillFrame {

// The key of the scene's drawing at the frame, or none when it may change with time.
std::optional<std::string> key(Edit::Scene& scene, int32_t frame);

// Whether the object draws the same at every frame it covers; its part of the key is
// appended when it does.
bool appendObject(const Edit::Object& object, std::string& key);

// Whether the object's filters give the same picture of the same input at every frame it
// covers (its input and its drawing may change); their part of the key is appended when
// they do. False too when it has no filter.
bool appendFilters(const Edit::Object& object, std::string& key);

} // namespace Render::StillFrame
