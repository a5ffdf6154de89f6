// The 160-byte constants of the 3D drawing set. Matrices are stored as four rows of four
// floats; output component i of a product is the dot product of the vector with row i.
layout(std140, binding = 32) uniform Constant {
    layout(row_major) mat4 projection;
    float alpha;
    int blend;
    layout(row_major) mat4 normalWorld;
    float shine;
};

vec4 project(vec3 position)
{
    return projection * vec4(position, 1.0);
}
