// The radial blur along rays, for blurs of many samples. Each pixel's samples lie on the ray
// from the centre through it, between lowEnd and highEnd times its distance, evenly spaced:
// their average is the mean of the picture along that stretch of the ray. So the picture is
// read along rays (one row per angle, one column per pixel of distance), each row is walked
// once with a running sum that gives the mean over every stretch, and each pixel takes the
// mean of its stretch between the nearest rays and distances. Near the centre, where a
// stretch is shorter than a few pixels, the pixel is summed sample by sample instead.
layout(std140, binding = 32) uniform constant0 {
    vec2 center;       // in input pixels
    vec2 offset;       // target pixel centre + offset = input position
    int sampleNum;
    float sampleStep;
    int angles;        // rows of the rays: row k looks along angle k x 2 pi / angles
    float exactRadius; // pixels nearer the centre are summed sample by sample
    float lowEnd;      // a pixel's stretch, as fractions of its distance
    float highEnd;
    vec2 extent;       // the input's size
    vec2 targetSize;
    float reachMargin; // pixels between a target pixel and the nearest rays, at most
    float unread;      // the picture's columns before this one along the rays are never read
};

// The first column of the ray means a target pixel reads: nearer the centre the pixels are
// summed sample by sample.
int firstStored()
{
    return max(int(exactRadius) - 2, 0);
}

const float kTurn = 6.28318530718;
