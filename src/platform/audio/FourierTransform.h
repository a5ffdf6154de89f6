#pragma once
// A complex discrete Fourier transform of a fixed power-of-two size, unnormalised, through
// FFmpeg's transform library. One object per thread: the plan is not shared.
#include <complex>
#include <cstddef>
#include <memory>

namespace Platform {

class FourierTransform {
public:
    // Throws std::runtime_error when the library cannot make the plan.
    explicit FourierTransform(int size);
    ~FourierTransform();
    FourierTransform(const FourierTransform&) = delete;
    FourierTransform& operator=(const FourierTransform&) = delete;

    int size() const { return length; }
    // output[k] = sum over n of input[n] e^(-2 pi i n k / size). Both hold size() values
    // and must not overlap; both must be aligned to kAlignment bytes (the library's vector
    // code loads whole registers).
    static constexpr size_t kAlignment = 64;
    void transform(const std::complex<float>* input, std::complex<float>* output);

private:
    struct Plan;
    std::unique_ptr<Plan> plan;
    int length;
};

} // namespace Platform
