// What the lens blur's passes over the kernel's runs and taps share: the kernel. Every row
// of the figure is a few runs of one weight (its solid inside) and some single taps (its
// soft edge); see bokeh_texel.glsl for the sum they make.
#include "bokeh_target.glsl"

const int kMaxRuns = 128;
const int kMaxTaps = 512;

layout(std140, binding = 32) uniform constant0 {
    ivec4 size;   // target width, height; then what the pass divides its work by
    ivec4 origin; // input column and row of kernel cell (0, 0) for target pixel (0, 0); runs, taps
    vec4 scale;   // 1 / the sum of the weights (0 when the figure is empty); light base, its inverse
    ivec4 runs[kMaxRuns]; // row j, first column i, length, weight (float bits)
    ivec4 taps[kMaxTaps]; // column i, row j, weight (float bits)
};

#include "bokeh_texel.glsl"
