#pragma once
// 4 x 4 single-precision matrices for row vectors (p' = p x M), stored row by row, with the
// left-handed conventions of the drawing code. GLM does the arithmetic: a row-major matrix
// for row vectors has the memory of GLM's column-major matrix for column vectors, so GLM's
// column i is our row i and our a x b is GLM's b * a.
#include <array>
#include <cstdint>

#include <glm/glm.hpp>

namespace Render {

class RowMatrix {
public:
    RowMatrix() : m(1.0f) {}
    // Rows given one after another.
    explicit RowMatrix(const std::array<float, 16>& rows);

    static RowMatrix identity() { return {}; }
    static RowMatrix translation(float x, float y, float z);
    static RowMatrix scaling(float x, float y, float z);
    // Angles in radians; sine and cosine through sinCos.
    static RowMatrix rotationX(float angle);
    static RowMatrix rotationY(float angle);
    static RowMatrix rotationZ(float angle);
    // The left-handed view matrix of an eye looking along a direction.
    static RowMatrix lookTo(const glm::vec3& eye, const glm::vec3& direction, const glm::vec3& up);

    // Degrees to radians with the single-precision factor every item angle uses.
    static float radians(float degrees) { return degrees * 0.017453292f; }
    // The polynomial sine and cosine that every matrix of the program uses, so that
    // positions come out the same on every build: the angle is reduced to [-pi, pi], then
    // to [-pi/2, pi/2], and an odd degree-11 and an even degree-10 minimax polynomial
    // give the two values.
    static void sinCos(float angle, float& sine, float& cosine);

    RowMatrix operator*(const RowMatrix& other) const;
    RowMatrix& operator*=(const RowMatrix& other) { return *this = *this * other; }
    bool operator==(const RowMatrix& other) const { return m == other.m; }

    float& at(int row, int column) { return m[row][column]; }
    float at(int row, int column) const { return m[row][column]; }
    // The row vector p x M.
    std::array<float, 4> transform(const std::array<float, 4>& p) const;
    RowMatrix inverse() const;
    RowMatrix transposed() const;
    // The sixteen values row by row.
    std::array<float, 16> rows() const;
    const float* data() const { return &m[0][0]; }

private:
    static RowMatrix wrap(const glm::mat4& value)
    {
        RowMatrix r;
        r.m = value;
        return r;
    }
    glm::mat4 m; // m[i] is row i
};

} // namespace Render
