#pragma once
// Where models find the GPU pictures of their texture files. The VRAM cache installs
// itself while it lives; without it textures are missing and parts draw in their colour.
#include <functional>
#include <memory>
#include <string>

namespace Media {

class ResourceBuffer;

class TextureSource {
public:
    using Lookup = std::function<std::shared_ptr<ResourceBuffer>(const std::u16string& path)>;

    // An empty lookup removes the installed one.
    static void install(Lookup lookup);
    // The picture of the file, or none.
    static std::shared_ptr<ResourceBuffer> find(const std::u16string& path);
};

} // namespace Media
