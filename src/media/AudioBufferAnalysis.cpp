// The two analyses of an audio buffer: a band spectrum on a logarithmic-ish scale (peak of
// each band over every 2048-sample frame of both channels) and plain Fourier magnitudes.
// Frames are taken cyclically, so a short buffer repeats to fill its frame; no window
// function is applied.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <memory>

#include "media/AudioBuffer.h"
#include "platform/audio/FourierTransform.h"

namespace Media {
namespace {

constexpr int kSize = AudioBuffer::kFourierSize;
constexpr int kBins = AudioBuffer::kFourierBins;
constexpr int kPeakBands = 512;

using Complex = std::complex<float>;

float clampLevel(float value) { return std::clamp(value, 0.0f, 32767.0f); }

// Transforms one frame of samples at (offset + k) modulo count.
class FrameTransform {
public:
    FrameTransform() : fft(kSize) {}
    const Complex* run(const float* samples, int32_t count, int32_t offset)
    {
        for (int k = 0; k < kSize; ++k)
            input[k] = Complex(samples[(int64_t(offset) + k) % count], 0.0f);
        fft.transform(input.data(), output.data());
        return output.data();
    }

private:
    Platform::FourierTransform fft;
    // The transform's SIMD code reads and writes whole vectors: keep both aligned.
    alignas(64) std::array<Complex, kSize> input;
    alignas(64) std::array<Complex, kSize> output;
};

FrameTransform& frameTransform()
{
    thread_local std::unique_ptr<FrameTransform> transform;
    if (!transform)
        transform = std::make_unique<FrameTransform>();
    return *transform;
}

// Edge of band t of the peak bands, in bins: from bin 2 at t = 0 to bin 1024 at t = 512.
double bandEdge(int t)
{
    double x = double(t) / kPeakBands;
    return 2.0 * std::pow(384.0, x) + 256.0 * std::pow(x, 9.0);
}

const std::array<double, kPeakBands + 1>& bandEdges()
{
    static const std::array<double, kPeakBands + 1> edges = [] {
        std::array<double, kPeakBands + 1> e{};
        for (int t = 0; t <= kPeakBands; ++t)
            e[t] = bandEdge(t);
        return e;
    }();
    return edges;
}

// Sum of the piecewise-constant power over [a, b), bins counting with their covered part;
// an interval inside one bin takes the power interpolated between its neighbours.
double intervalSum(const float* power, double a, double b)
{
    if (b - a < 1.0) {
        int k = std::min(int(a), kBins - 1);
        int next = std::min(k + 1, kBins - 1);
        double fraction = a - k;
        return (power[k] * (1.0 - fraction) + power[next] * fraction) * (b - a);
    }
    double sum = 0.0;
    for (int k = int(a); k < kBins && k < b; ++k) {
        double covered = std::min<double>(k + 1, b) - std::max<double>(k, a);
        if (covered > 0.0)
            sum += power[k] * covered;
    }
    return sum;
}

// Weighted smoothing with the weights renormalised where the kernel leaves the array.
std::vector<float> smooth(const std::vector<float>& values, const std::vector<float>& weights)
{
    const int n = int(values.size());
    const int h = int(weights.size()) / 2;
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
        double sum = 0.0, total = 0.0;
        for (int o = -h; o <= h; ++o) {
            int j = i + o;
            if (j < 0 || j >= n)
                continue;
            sum += double(weights[o + h]) * values[j];
            total += weights[o + h];
        }
        out[i] = float(sum / total);
    }
    return out;
}

void accumulatePeaks(const float* samples, int32_t count, int32_t offset, std::array<float, kPeakBands>& peaks)
{
    const Complex* x = frameTransform().run(samples, count, offset);
    std::array<float, kBins> power;
    for (int k = 0; k < kBins; ++k)
        power[k] = std::norm(x[k]);
    // Single-bin dips are filled from the values before filling.
    std::array<float, kBins> filled = power;
    for (int k = 1; k <= 510; ++k)
        if (power[k] < power[k - 1] && power[k] < power[k + 1])
            filled[k] = std::min(power[k - 1], power[k + 1]);
    const auto& edges = bandEdges();
    for (int j = 0; j < kPeakBands; ++j) {
        double sum = intervalSum(filled.data(), edges[j], edges[j + 1]);
        float level = clampLevel(float(std::sqrt(sum) * 48.0 - 64.0));
        peaks[j] = std::max(peaks[j], level);
    }
}

std::vector<float> mapBands(const std::vector<float>& smoothed, int32_t bands)
{
    std::vector<float> out(bands, 0.0f);
    if (bands <= kPeakBands) {
        for (int j = 0; j < kPeakBands; ++j) {
            int b = (j * bands + kPeakBands / 2) / kPeakBands;
            if (b < bands)
                out[b] = std::max(out[b], smoothed[j]);
        }
        return out;
    }
    for (int b = 0; b < bands; ++b) {
        double x = double(b) * kPeakBands / bands;
        int i = int(x);
        double fraction = x - i;
        double a = i < kPeakBands ? smoothed[i] : 0.0;
        double c = i + 1 < kPeakBands ? smoothed[i + 1] : 0.0;
        out[b] = float(a + (c - a) * fraction);
    }
    return out;
}

std::vector<float> finalWeights(int32_t bands)
{
    if (bands < 16)
        return {};
    if (bands < 128)
        return {float(2 * bands), 512.0f, float(2 * bands)};
    int h = bands / 128;
    std::vector<float> weights;
    for (int o = -h; o <= h; ++o)
        weights.push_back(float(h + 1 - std::abs(o)));
    return weights;
}

} // namespace

std::vector<float> AudioBuffer::getSpectrum(int32_t bandCount) const
{
    const int32_t bands = std::clamp<int32_t>(bandCount, 1, kBins);
    std::array<float, kPeakBands> peaks{};
    for (int32_t f = 0; f < samples; f += kSize)
        for (int32_t channel = 0; channel < 2; ++channel)
            accumulatePeaks(getChannel(channel), samples, f, peaks);
    std::vector<float> smoothed = smooth(std::vector<float>(peaks.begin(), peaks.end()), {1.0f, 2.0f, 1.0f});
    std::vector<float> out = mapBands(smoothed, bands);
    std::vector<float> weights = finalWeights(bands);
    return weights.empty() ? out : smooth(out, weights);
}

std::vector<float> AudioBuffer::getFourier() const
{
    std::vector<float> out(kBins, 0.0f);
    if (samples <= 0)
        return out;
    // One mono channel, summed like the mono float output.
    std::vector<float> mono(samples);
    const float* left = getChannel(0);
    const float* right = getChannel(1);
    for (int32_t i = 0; i < samples; ++i)
        mono[i] = left[i] + right[i];
    // Several frames keep the peak of each bin, as the band spectrum does.
    for (int32_t f = 0; f < samples; f += kSize) {
        const Complex* x = frameTransform().run(mono.data(), samples, f);
        for (int k = 0; k < kBins; ++k)
            out[k] = std::max(out[k], clampLevel(std::abs(x[k]) * 48.0f));
    }
    return out;
}

} // namespace Media
