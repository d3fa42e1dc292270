/*
 * Builds colours through constexpr factories, so they can be compile-time constants. Components
 * are stored exactly as given; values outside the range are clamped only when toRGBA8 makes a
 * pixel.
 */
#pragma once
// A colour: red, green, blue and alpha, each 0 to 1. A value: copy it, compare it.

#include <cstdint>

namespace quelto {

class UIColor {
public:
    // Leaves all components at 0, which equals clearColor.
    constexpr UIColor() = default;
    constexpr UIColor(double red, double green, double blue, double alpha)
        : red_(red), green_(green), blue_(blue), alpha_(alpha) {}

    static constexpr UIColor colorWithRed(double red, double green, double blue, double alpha) {
        return UIColor(red, green, blue, alpha);
    }
    static constexpr UIColor colorWithWhite(double white, double alpha) { return UIColor(white, white, white, alpha); }
    // From 0-255 components, the way the app writes most of its colours.
    static constexpr UIColor fromRGB(int red, int green, int blue, double alpha = 1.0) {
        // Dividing by 255.0 keeps the fractions that integer division would drop: 51, 102, 255
        // become 0.2, 0.4, 1.
        return UIColor(red / 255.0, green / 255.0, blue / 255.0, alpha);
    }

    static constexpr UIColor blackColor() { return UIColor(0, 0, 0, 1); }
    static constexpr UIColor whiteColor() { return UIColor(1, 1, 1, 1); }
    static constexpr UIColor clearColor() { return UIColor(0, 0, 0, 0); }
    static constexpr UIColor redColor() { return UIColor(1, 0, 0, 1); }
    static constexpr UIColor blueColor() { return UIColor(0, 0, 1, 1); }
    static constexpr UIColor grayColor() { return UIColor(0.5, 0.5, 0.5, 1); }
    // The 1.0 matters, as 1 / 3 in integers would be 0 and give black.
    static constexpr UIColor darkGrayColor() { return UIColor(1.0 / 3, 1.0 / 3, 1.0 / 3, 1); }
    static constexpr UIColor lightGrayColor() { return UIColor(2.0 / 3, 2.0 / 3, 2.0 / 3, 1); }

    constexpr double red() const { return red_; }
    constexpr double green() const { return green_; }
    constexpr double blue() const { return blue_; }
    constexpr double alpha() const { return alpha_; }
    // Replaces the alpha rather than multiplying it, and leaves this colour unchanged.
    constexpr UIColor colorWithAlphaComponent(double alpha) const { return UIColor(red_, green_, blue_, alpha); }

    // The 8-bit RGBA pixel of this colour.
    void toRGBA8(std::uint8_t out[4]) const;

    // Compares the doubles exactly, so grayColor differs from fromRGB(128, 128, 128) although both
    // give the byte 128.
    friend bool operator==(const UIColor&, const UIColor&) = default;

private:
    double red_ = 0;
    double green_ = 0;
    double blue_ = 0;
    double alpha_ = 0;
};

}  // namespace quelto
