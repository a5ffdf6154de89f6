// The chroma key's constants.
layout(std140, binding = 32) uniform constant0 {
    float keyH;
    float keyS;
    float lenH;
    float lenS;
    float keyU;
    float keyV;
    int range;
    float divie;
    float correct;
    float transparent;
    // (cos, sin) of the key's hue.
    float hueX;
    float hueY;
};
