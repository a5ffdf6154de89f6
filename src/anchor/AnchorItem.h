#pragma once
// One on-screen handle over the preview picture: what it belongs to, what it edits, its
// points in normalised frame coordinates ((-1, -1) bottom-left to (+1, +1) top-right) and,
// after each projection, the same points in pixels of the preview control.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
}

namespace Anchor {

enum AnchorKind : uint32_t {
    kButton = 1,
    kCross = 2,
    kMarker = 3,
    kArrow = 4,
    kBoxCorner = 5,
    kPoint20 = 6,
    kPoint10 = 7,
    kPoint36 = 8,
    kPolygon = 9,
    kColourLine = 10,
    kPathLine = 11,
    kLabel = 12,
    kGridLine = 13,
    kCamera = 14,
};

namespace Flag {
constexpr uint32_t kAxisX = 0x4, kAxisY = 0x8, kAxisZ = 0x10;
constexpr uint32_t kBoxNegX = 0x20, kBoxPosX = 0x40, kBoxNegY = 0x80, kBoxPosY = 0x100;
constexpr uint32_t kProjected = 0x8000;
constexpr uint32_t kObjectHandle = 0x10000;
constexpr uint32_t kScreenFixed = 0x20000;
constexpr uint32_t kButton = 0x40000;
constexpr uint32_t kSectionJump = 0x80000;
constexpr uint32_t kAxis = 0x100000;
constexpr uint32_t kBoxCorner = 0x200000;
constexpr uint32_t kResize = 0x400000;
constexpr uint32_t kFlat = 0x2000000;
constexpr uint32_t kSnapTarget = 0x4000000;
constexpr uint32_t kHidden = 0x8000000;
constexpr uint32_t kNeverHit = 0x10000000;
constexpr uint32_t kHiddenUnlessSelected = 0x20000000;
constexpr uint32_t kRawOffset = 0x40000000;
} // namespace Flag

namespace Code {
constexpr int32_t kLastKeyPoint = 99999999;
constexpr int32_t kWholeObject = 100000000;
constexpr int32_t kClippingView = 200000000;
constexpr int32_t kCameraViewMode = 200000001;
} // namespace Code

struct Point2 {
    float x = 0;
    float y = 0;
};
using Vector4 = std::array<float, 4>;
using Matrix4 = std::array<float, 16>; // row by row, for row vectors

// The row vector p x m.
Vector4 transformPoint(const Vector4& p, const Matrix4& m);
// The inverse of a 4 x 4 matrix (the identity when it has none).
Matrix4 inverseMatrix(const Matrix4& m);

struct Payload {
    uint32_t value = 0;
    std::array<float, 3> data{0, 0, 0};
};

class AnchorItem {
public:
    AnchorItem() = default;
    AnchorItem(uint32_t kind, uint32_t flags, std::shared_ptr<Edit::Object> object,
        std::shared_ptr<Effect::EffectBase> effect, int32_t sectionCode);
    AnchorItem(AnchorItem&&) noexcept = default;
    AnchorItem& operator=(AnchorItem&&) noexcept = default;
    AnchorItem(const AnchorItem&) = delete;
    AnchorItem& operator=(const AnchorItem&) = delete;

    uint32_t kind = 0;
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<Effect::EffectBase> effect;
    int32_t sectionCode = 0;
    uint32_t flags = 0;
    const void* owner = nullptr;
    Vector4 colour{0, 0, 0, 0};
    int32_t image = 0;
    std::vector<Point2> points;
    std::vector<Point2> snapPoints;
    Matrix4 transform{};
    Vector4 position{0, 0, 0, 1};
    Vector4 lastPosition{0, 0, 0, 1};
    Vector4 payloadA{0, 0, 0, 0};
    Vector4 payloadB{0, 0, 0, 0};
    Payload payloadC;
    std::string name;
    uint32_t tag = 0;
    std::vector<Point2> screenPoints;
    Point2 centre;
    float extent = 0;

    // Maps the points to control pixels for a picture centred on (cx, cy) with half sizes
    // (hx, hy); hy is given negative, since normalised y grows upwards.
    void toScreen(float cx, float cy, float hx, float hy);
    // Whether the point (control pixels) lies in the handle's hit area.
    bool hitTest(float x, float y) const;
    // The picture index of a button, checked: 0 to 4.
    int32_t getImageBitmap() const;
};

} // namespace Anchor
