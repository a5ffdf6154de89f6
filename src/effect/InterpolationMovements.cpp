// The movements that treat a grouped X, Y, Z as one point in space: the time-controlled
// straight walk and the two smooth curves. Each returns the item's own coordinate; the
// partners compute theirs the same way.
#include <algorithm>
#include <cmath>

#include "effect/EffectItemNumber.h"
#include "effect/Movements.h"
#include "effect/TimeCurve.h"

namespace Effect {

namespace {

using TimeCurve::bezier;

constexpr double kFiveThirds = 1.6666666666666667;
constexpr double kOneThird = 0.3333333333333333;
constexpr double kChordFloor = 0.0001;

struct Point {
    double x, y, z;
};

Point operator-(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The three-argument hypot. Item values are 32-bit integers over the denominator, far from
// where squares overflow or underflow, so the plain root of the sum of squares serves; the
// scaled form is kept for anything outside that range.
double length(const Point& p)
{
    const double ax = std::fabs(p.x), ay = std::fabs(p.y), az = std::fabs(p.z);
    const double largest = std::max(ax, std::max(ay, az));
    if (largest > 1e-150 && largest < 1e150)
        return std::sqrt(ax * ax + ay * ay + az * az);
    return std::hypot(p.x, p.y, p.z);
}
// 5/3 a - b + 1/3 c: the extrapolated point beyond an end.
Point extrapolate(const Point& a, const Point& b, const Point& c)
{
    return {kFiveThirds * a.x - b.x + kOneThird * c.x, kFiveThirds * a.y - b.y + kOneThird * c.y,
        kFiveThirds * a.z - b.z + kOneThird * c.z};
}

// A(i): the item's value(i) with those of its two group partners, each index clamped to
// its own list.
struct Anchors {
    struct Coordinate {
        explicit Coordinate(const EffectItemNumber& item)
            : data(item.values.data()), last(static_cast<int32_t>(item.values.size()) - 1),
              denominator(item.denominator)
        {
            item.clampValueIndex(0); // an empty list throws here, as value() would
        }
        double operator()(int32_t i) const
        {
            return static_cast<double>(data[i <= 0 ? 0 : (i < last ? i : last)]) / denominator;
        }
        const int32_t* data;
        int32_t last;
        int32_t denominator;
    };
    explicit Anchors(const EffectItemNumber& item)
        : x(item), y(item.partner(1)), z(item.partner(2)), n(static_cast<int32_t>(item.values.size()))
    {
    }
    Point operator()(int32_t i) const { return {x(i), y(i), z(i)}; }
    int32_t count() const { return n; }
    Coordinate x, y, z;
    int32_t n;
};

struct Walk {
    int32_t segment = 0;
    double u = 0;
};

// Where progress p lies on segments of the given lengths: the walk keeps a segment while
// the remainder is not above its length; past the end it extrapolates the last one.
Walk walkSegments(const double* lengths, int32_t segments, double p)
{
    if (segments < 2)
        return {0, p};
    double total = 0;
    for (int32_t k = 0; k < segments; ++k)
        total += lengths[k];
    double r = p * total;
    for (int32_t k = 0; k < segments; ++k) {
        if (r <= lengths[k])
            return {k, lengths[k] == 0 ? 0 : r / lengths[k]};
        r -= lengths[k];
    }
    const double last = lengths[segments - 1];
    return {segments - 1, last == 0 ? 1 : 1 + r / last};
}

// Segment lengths of the time-controlled straight walk, doubled at eased ends.
void linearLengths(const EffectItemNumber& item, std::vector<double>& lengths)
{
    const Anchors a(item);
    const int32_t n = a.count();
    lengths.clear();
    Point previous = a(0);
    for (int32_t k = 0; k + 1 < n; ++k) {
        const Point next = a(k + 1);
        lengths.push_back(length(next - previous));
        previous = next;
    }
    if (lengths.empty())
        return;
    if (item.flags & EffectItemNumber::kAccelerate)
        lengths.front() *= 2;
    if (item.flags & EffectItemNumber::kDecelerate)
        lengths.back() *= 2;
}

// The point list P(-1) .. P(N) of the time-controlled curve, both ends extrapolated from the
// list as first built, and its chords D(-1) .. D(N - 1). P(j) is points[j + 1], D(j) chords[j + 1].
void curvePoints(const EffectItemNumber& item, std::vector<Point>& points, std::vector<double>& chords)
{
    const Anchors a(item);
    const int32_t n = a.count();
    points.resize(size_t(n) + 2);
    for (int32_t j = -1; j <= n; ++j)
        points[size_t(j + 1)] = a(j);
    const auto P = [&](int32_t j) { return points[size_t(j + 1)]; };
    const Point first = extrapolate(P(0), P(1), P(2));
    const Point last = extrapolate(P(n - 1), P(n - 2), P(n - 3));
    points.front() = first;
    points.back() = last;
    chords.resize(size_t(n) + 1);
    for (int32_t j = -1; j <= n - 1; ++j)
        chords[size_t(j + 1)] = length(P(j + 1) - P(j));
}

thread_local std::vector<double> lengthBuffer;
thread_local std::vector<Point> pointBuffer;

std::vector<double> runningTimes(const double* lengths, int32_t segments)
{
    std::vector<double> times;
    if (segments + 1 < 3)
        return times;
    double total = 0;
    for (int32_t k = 0; k < segments; ++k)
        total += lengths[k];
    if (!(total > 0))
        return times;
    double sum = 0;
    for (int32_t k = 0; k + 1 < segments; ++k) {
        sum += lengths[k];
        times.push_back(sum / total);
    }
    return times;
}

} // namespace

LinearSpeed::LinearSpeed()
    : MovementBase(u"直線移動(時間制御)",
        {.valueCount = -1, .accelerateMode = 0, .decelerateMode = 0, .anchorAtSections = false, .timeControl = true})
{
}

double LinearSpeed::getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame&) const
{
    std::vector<double>& lengths = lengthBuffer;
    linearLengths(item, lengths);
    const Walk w = walkSegments(lengths.data(), int32_t(lengths.size()), item.applyMovementParams(time.progress));
    const double a = item.value(w.segment);
    const double b = item.value(w.segment + 1);
    const bool easeStart = (item.flags & EffectItemNumber::kAccelerate) && w.segment == 0;
    const bool easeEnd = (item.flags & EffectItemNumber::kDecelerate) && w.segment == time.count - 1;
    if (!easeStart && !easeEnd)
        return a + (b - a) * w.u;
    const double m = (a + b) / 2;
    return bezier(a, easeStart ? a : m, easeEnd ? b : m, b, w.u);
}

int32_t LinearSpeed::getCurrentSection(const EffectItemNumber& item, const SectionTime& time) const
{
    std::vector<double>& lengths = lengthBuffer;
    linearLengths(item, lengths);
    return walkSegments(lengths.data(), int32_t(lengths.size()), item.applyMovementParams(time.progress)).segment;
}

std::vector<double> LinearSpeed::getAnchorTimes(const ObjectFrame&, const EffectItemNumber& item) const
{
    std::vector<double> lengths;
    linearLengths(item, lengths);
    return runningTimes(lengths.data(), int32_t(lengths.size()));
}

InterpolationMove::InterpolationMove()
    : MovementBase(u"補間移動", {.valueCount = -1, .accelerateMode = 1, .decelerateMode = 1, .ignoreMidpointsMode = -1})
{
}

double InterpolationMove::getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame& frame) const
{
    const Anchors A(item);
    const int32_t i = time.index;
    const int32_t n = time.count;
    Point qm = A(i - 1);
    const Point q0 = A(i);
    const Point q1 = A(i + 1);
    Point q2 = A(i + 2);
    if (i <= 0)
        qm = (item.flags & EffectItemNumber::kAccelerate) ? q0 : extrapolate(q0, q1, q2);
    if (i >= n - 1)
        q2 = (item.flags & EffectItemNumber::kDecelerate) ? q1 : extrapolate(q1, q0, A(i - 1));
    const double U = length(q0 - qm);
    const double V = length(q1 - q0);
    const double W = length(q2 - q1);
    const double c1 = q0.x + (U * (q1.x - q0.x) + V * (q0.x - qm.x)) / std::max(U + V, kChordFloor) / 3;
    const double c2 = q1.x - (V * (q2.x - q1.x) + W * (q1.x - q0.x)) / std::max(V + W, kChordFloor) / 3;
    // Even out the speed between sections of different lengths.
    const int32_t H = time.length;
    const int32_t Hp = i > 0 ? frame.sectionLength(i - 1) : H;
    const int32_t Hn = i < n - 1 ? frame.sectionLength(i + 1) : H;
    const double o = time.elapsed / H;
    const double k1 = 0.75 * H / std::max(H + Hp, 1);
    const double k2 = 0.75 * H / std::max(H + Hn, 1);
    const double s = 3 * o * (1 - o) * (1 - o) * k1 + 3 * o * o * (1 - o) * (1 - k2) + o * o * o;
    return bezier(q0.x, c1, c2, q1.x, s);
}

InterpolationSpeed::InterpolationSpeed()
    : MovementBase(u"補間移動(時間制御)",
        {.valueCount = -1, .ignoreMidpointsMode = -1, .anchorAtSections = false, .timeControl = true})
{
}

double InterpolationSpeed::getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame&) const
{
    std::vector<Point>& points = pointBuffer;
    std::vector<double>& chords = lengthBuffer;
    curvePoints(item, points, chords);
    const int32_t n = static_cast<int32_t>(item.values.size());
    const auto P = [&](int32_t j) { return points[size_t(j + 1)]; };
    const auto D = [&](int32_t j) { return chords[size_t(j + 1)]; };
    const Walk w = walkSegments(&chords[1], n - 1, item.applyMovementParams(time.progress));
    const int32_t k = w.segment;
    const double u = w.u;
    const double U = D(k - 1), V = D(k), W = D(k + 1);
    const double k1 = (2.0 / 3.0) * V / std::max(U + V, kChordFloor);
    const double k2 = (2.0 / 3.0) * V / std::max(V + W, kChordFloor);
    const double s = 3 * u * (1 - u) * (1 - u) * k1 + 3 * u * u * (1 - u) * (1 - k2) + u * u * u;
    const double p0 = P(k).x, p1 = P(k + 1).x;
    const double c1 = p0 + (U * (p1 - p0) + V * (p0 - P(k - 1).x)) / std::max(U + V, kChordFloor) / 3;
    const double c2 = p1 - (W * (p1 - p0) + V * (P(k + 2).x - p1)) / std::max(V + W, kChordFloor) / 3;
    return bezier(p0, c1, c2, p1, s);
}

int32_t InterpolationSpeed::getCurrentSection(const EffectItemNumber& item, const SectionTime& time) const
{
    std::vector<Point>& points = pointBuffer;
    std::vector<double>& chords = lengthBuffer;
    curvePoints(item, points, chords);
    const int32_t n = static_cast<int32_t>(item.values.size());
    return walkSegments(&chords[1], n - 1, item.applyMovementParams(time.progress)).segment;
}

std::vector<double> InterpolationSpeed::getAnchorTimes(const ObjectFrame&, const EffectItemNumber& item) const
{
    std::vector<Point> points;
    std::vector<double> chords;
    curvePoints(item, points, chords);
    const int32_t n = static_cast<int32_t>(item.values.size());
    return runningTimes(&chords[1], n - 1);
}

} // namespace Effect
