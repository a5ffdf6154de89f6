#pragma once
// Passes drawn while a scope lives see its value as the pixel shader's constant 0, which
// shaders take as the fixed length of their loops: the software rasterizer unrolls a loop
// of known length, and a loop bounded by a constant-buffer value costs it several times as
// much per texel. The scope holds the context's lock, so no other thread's draw sees the
// value, and sets the constant back to 0 when it ends.
#include <cstdint>
#include <mutex>

namespace Effect {

class PixelConstantScope {
public:
    explicit PixelConstantScope(uint32_t value);
    ~PixelConstantScope();
    PixelConstantScope(const PixelConstantScope&) = delete;
    PixelConstantScope& operator=(const PixelConstantScope&) = delete;

private:
    std::unique_lock<std::recursive_mutex> lock;
};

} // namespace Effect
