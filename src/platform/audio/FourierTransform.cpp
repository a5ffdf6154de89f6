/*
 * Wraps an FFmpeg transform plan that the constructor builds for one size, transform() runs and
 * Plan releases.
 */
#include "platform/audio/FourierTransform.h"

#include <cstdint>
#include <stdexcept>

extern "C" {
#include <libavutil/tx.h>
}

namespace Platform {

// av_tx_uninit() does nothing for a null context, so a plan whose set-up failed can be destroyed
// too.
struct FourierTransform::Plan {
    AVTXContext* context = nullptr;
    av_tx_fn function = nullptr;
    ~Plan() { av_tx_uninit(&context); }
};

FourierTransform::FourierTransform(int size) : plan(std::make_unique<Plan>()), length(size)
{
    const float scale = 1.0f;
    // The 0 before size selects the forward transform. The final 0 sets no flags, neither in-place
    // nor unaligned, which is why transform() checks the alignment of both buffers.
    if (size <= 0 || av_tx_init(&plan->context, &plan->function, AV_TX_FLOAT_FFT, 0, size, &scale, 0) < 0)
        throw std::runtime_error("av_tx_init failed");
}

FourierTransform::~FourierTransform() = default;

void FourierTransform::transform(const std::complex<float>* input, std::complex<float>* output)
{
    if (reinterpret_cast<uintptr_t>(input) % kAlignment || reinterpret_cast<uintptr_t>(output) % kAlignment)
        throw std::invalid_argument("FourierTransform: buffers not aligned");
    // AVComplexFloat and std::complex<float> share their layout (re, im).
    plan->function(plan->context, output, const_cast<std::complex<float>*>(input), sizeof(AVComplexFloat));
}

} // namespace Platform
