/*
 * Gives value types for geometry and the small functions that read, test and intersect rectangles.
 * A rectangle is an origin and a size; its far edges are worked out on demand, and the tests and
 * the intersection are built on those edges. Sizes are taken as given: a negative width is not
 * turned round and puts the maximum edge before the minimum one.
 */
#pragma once
// Points, sizes and rectangles in points, as the platform's geometry types.

#include <algorithm>
#include <limits>

namespace quelto {

// The "no limit" value of sizes passed to text measurement.
inline constexpr double CGFLOAT_MAX = std::numeric_limits<double>::max();

// Comparison is exact on each field with no tolerance, here and in the types below, so values
// reached by different sums may differ.
struct CGPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    friend bool operator==(const CGRect&, const CGRect&) = default;
};

struct UIEdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    friend bool operator==(const UIEdgeInsets&, const UIEdgeInsets&) = default;
};

inline constexpr CGRect CGRectZero{};

inline CGPoint CGPointMake(double x, double y) { return CGPoint{x, y}; }
inline CGSize CGSizeMake(double width, double height) { return CGSize{width, height}; }
inline CGRect CGRectMake(double x, double y, double width, double height) {
    return CGRect{{x, y}, {width, height}};
}
inline UIEdgeInsets UIEdgeInsetsMake(double top, double left, double bottom, double right) {
    return UIEdgeInsets{top, left, bottom, right};
}

inline double CGRectGetMinX(const CGRect& r) { return r.origin.x; }
inline double CGRectGetMinY(const CGRect& r) { return r.origin.y; }
inline double CGRectGetMaxX(const CGRect& r) { return r.origin.x + r.size.width; }
inline double CGRectGetMaxY(const CGRect& r) { return r.origin.y + r.size.height; }
inline double CGRectGetMidX(const CGRect& r) { return r.origin.x + r.size.width / 2; }
inline double CGRectGetMidY(const CGRect& r) { return r.origin.y + r.size.height / 2; }
inline double CGRectGetWidth(const CGRect& r) { return r.size.width; }
inline double CGRectGetHeight(const CGRect& r) { return r.size.height; }

inline bool CGRectContainsPoint(const CGRect& r, CGPoint p) {
    // Near edges count and far edges do not, so of two rectangles side by side just one holds a
    // point on the shared edge: x 10 is outside a width of 0 to 10 and inside one of 10 to 20.
    return p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) && p.y < CGRectGetMaxY(r);
}

// True when `inner` lies wholly within `outer` (an empty `inner` lies in none).
inline bool CGRectContainsRect(const CGRect& outer, const CGRect& inner) {
    // Equal edges are allowed, so a rectangle with some area contains itself.
    return inner.size.width > 0 && inner.size.height > 0 && CGRectGetMinX(inner) >= CGRectGetMinX(outer) &&
           CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) && CGRectGetMinY(inner) >= CGRectGetMinY(outer) &&
           CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}

// True when the two rectangles share some area (touching edges do not count).
inline bool CGRectIntersectsRect(const CGRect& a, const CGRect& b) {
    // Ranges 0 to 10 and 10 to 20 give 10 < 10, which is false, so they do not meet.
    return std::max(CGRectGetMinX(a), CGRectGetMinX(b)) < std::min(CGRectGetMaxX(a), CGRectGetMaxX(b)) &&
           std::max(CGRectGetMinY(a), CGRectGetMinY(b)) < std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
}

// The area the two rectangles share; CGRectZero when they share none.
inline CGRect CGRectIntersection(const CGRect& a, const CGRect& b) {
    const double left = std::max(CGRectGetMinX(a), CGRectGetMinX(b));
    const double top = std::max(CGRectGetMinY(a), CGRectGetMinY(b));
    const double right = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b));
    const double bottom = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
    // (0, 0, 10, 10) and (5, 5, 10, 10) give edges 5, 5, 10, 10 and so (5, 5, 5, 5). The check
    // keeps negative sizes out of the result.
    return right > left && bottom > top ? CGRectMake(left, top, right - left, bottom - top) : CGRectZero;
}

}  // namespace quelto
