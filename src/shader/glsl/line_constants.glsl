// The constants of a gather along lines: where pixel centres sit in the input (offset),
// the step between samples, the backward steps' share of it, the samples each way and how
// many samples apart lines may be checked against lit tiles (at most a tile's side). A
// LINE_PAIR pass gathers along two lines at once.
struct Line {
    vec2 offset;
    vec2 stepVector;
    float stepRatio;
    int sampleNum;
    int tileStride;
};
layout(std140, binding = 32) uniform constant0 {
#ifdef LINE_PAIR
    Line lines[2];
#else
    Line line;
#endif
};
