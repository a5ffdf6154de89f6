/*
 * Builds and combines 4 x 4 matrices by handing row-ordered values to GLM, whose columns serve as
 * the rows here. The rotations take their sine and cosine from sinCos, and products, inverses and
 * transposes come back through wrap.
 */
#include "render/RowMatrix.h"

#include <cstring>

namespace Render {

namespace {

constexpr float kPi = 3.141592654f;
constexpr float kTwoPi = 6.283185307f;
constexpr float kOneOverTwoPi = 0.159154943f;
constexpr float kHalfPi = 1.570796327f;

} // namespace

RowMatrix::RowMatrix(const std::array<float, 16>& rows)
{
    std::memcpy(&m[0][0], rows.data(), sizeof(float) * 16);
}

RowMatrix RowMatrix::translation(float x, float y, float z)
{
    RowMatrix r;
    r.m[3] = glm::vec4(x, y, z, 1.0f);
    return r;
}

RowMatrix RowMatrix::scaling(float x, float y, float z)
{
    RowMatrix r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

void RowMatrix::sinCos(float angle, float& sine, float& cosine)
{
    float quotient = kOneOverTwoPi * angle;
    // The cast cuts toward zero, so half a turn is added or taken off first to round to the
    // nearest whole turn. An angle of 7 is 1.114 turns, so one turn is removed and y becomes
    // 0.717. The turn count must fit an int.
    quotient = angle >= 0.0f ? float(int(quotient + 0.5f)) : float(int(quotient - 0.5f));
    float y = angle - kTwoPi * quotient;
    float sign = 1.0f;
    if (y > kHalfPi) {
        // Mirroring at pi/2 keeps the sine but flips the cosine, hence the sign: 3 becomes 0.1416,
        // which gives a sine near 0.141 and a cosine near -0.990.
        y = kPi - y;
        sign = -1.0f;
    } else if (y < -kHalfPi) {
        y = -kPi - y;
        sign = -1.0f;
    }
    const float y2 = y * y;
    sine = (((((-2.3889859e-08f * y2 + 2.7525562e-06f) * y2 - 0.00019840874f) * y2 + 0.0083333310f) * y2
                - 0.16666667f) * y2 + 1.0f) * y;
    const float p = ((((-2.6051615e-07f * y2 + 2.4760495e-05f) * y2 - 0.0013888378f) * y2 + 0.041666638f) * y2
                        - 0.5f) * y2 + 1.0f;
    cosine = sign * p;
}

RowMatrix RowMatrix::rotationX(float angle)
{
    float s, c;
    sinCos(angle, s, c);
    RowMatrix r;
    r.m[1] = glm::vec4(0, c, s, 0);
    r.m[2] = glm::vec4(0, -s, c, 0);
    return r;
}

RowMatrix RowMatrix::rotationY(float angle)
{
    float s, c;
    sinCos(angle, s, c);
    RowMatrix r;
    r.m[0] = glm::vec4(c, 0, -s, 0);
    r.m[2] = glm::vec4(s, 0, c, 0);
    return r;
}

RowMatrix RowMatrix::rotationZ(float angle)
{
    float s, c;
    sinCos(angle, s, c);
    RowMatrix r;
    r.m[0] = glm::vec4(c, s, 0, 0);
    r.m[1] = glm::vec4(-s, c, 0, 0);
    return r;
}

RowMatrix RowMatrix::lookTo(const glm::vec3& eye, const glm::vec3& direction, const glm::vec3& up)
{
    const glm::vec3 z = glm::normalize(direction);
    // The up vector must not be parallel to the direction, or the cross product is zero and cannot
    // be normalised.
    const glm::vec3 x = glm::normalize(glm::cross(up, z));
    const glm::vec3 y = glm::cross(z, x);
    RowMatrix r;
    r.m[0] = glm::vec4(x.x, y.x, z.x, 0);
    r.m[1] = glm::vec4(x.y, y.y, z.y, 0);
    r.m[2] = glm::vec4(x.z, y.z, z.z, 0);
    r.m[3] = glm::vec4(-glm::dot(x, eye), -glm::dot(y, eye), -glm::dot(z, eye), 1);
    return r;
}

RowMatrix RowMatrix::operator*(const RowMatrix& other) const
{
    // The product applies this matrix first and the other one second, so the GLM operands stand in
    // reverse.
    return wrap(other.m * m);
}

std::array<float, 4> RowMatrix::transform(const std::array<float, 4>& p) const
{
    const glm::vec4 r = m * glm::vec4(p[0], p[1], p[2], p[3]);
    return {r.x, r.y, r.z, r.w};
}

RowMatrix RowMatrix::inverse() const
{
    return wrap(glm::inverse(m));
}

RowMatrix RowMatrix::transposed() const
{
    return wrap(glm::transpose(m));
}

std::array<float, 16> RowMatrix::rows() const
{
    std::array<float, 16> out;
    std::memcpy(out.data(), &m[0][0], sizeof(float) * 16);
    return out;
}

} // namespace Render
