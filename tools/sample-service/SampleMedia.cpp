/*
 * Turns file names into pictures and voice clips, painting or computing them from the numbers in
 * the name. `add` walks a JSON value for media paths, has each new name made through makeOnce, and
 * keeps the bytes in files_, where `find` looks them up. makeOnce shares finished files across the
 * process under a lock; files_ has no lock, so `add` must be over before other threads call
 * `find`. makeAbsolute has to follow `add` on the same value, because `add` recognises only texts
 * that begin with the bare path prefix.
 */
#include "sample-service/SampleMedia.h"

#include <opencore-amrnb/interf_enc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <numbers>
#include <regex>
#include <stdexcept>
#include <vector>

#include "ui/Bitmap.h"
#include "ui/ImageCodec.h"

namespace quelto {

namespace {

constexpr int kMaxSide = 2000;
constexpr int kAvatarSide = 240;
constexpr int kMaxVoiceSeconds = 60;
constexpr int kSampleRate = 8000;
// 160 samples at 8000 a second are 20 ms, the length of one AMR-NB frame.
constexpr int kFrameSamples = 160;
// Names come from the posts people make too: what a process remembers is bounded.
constexpr std::size_t kMaxRememberedFiles = 512;

struct Colour {
    double r, g, b;
};

// Hue in degrees, saturation and value from 0 to 1.
Colour fromHSV(double hue, double saturation, double value) {
    // Brings any hue into one turn and then into sectors of 60 degrees: -30 becomes 330 and then
    // 5.5, and 390 becomes 30 and then 0.5. Callers can therefore add offsets to a hue freely.
    hue = std::fmod(std::fmod(hue, 360) + 360, 360) / 60;
    const double c = value * saturation;
    // The middle channel, which rises and falls between neighbouring sectors. At hue 60, full
    // saturation and value, it equals c, so red and green are both 1 and the colour is yellow.
    const double x = c * (1 - std::fabs(std::fmod(hue, 2) - 1));
    const double m = value - c;
    const std::array<Colour, 6> sectors{
        {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}}};
    // The cap at 5 keeps the index inside the table should rounding bring the hue to 6.
    const Colour base = sectors[static_cast<std::size_t>(std::min(5.0, std::floor(hue)))];
    return {base.r + m, base.g + m, base.b + m};
}

Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Clamps first, because converting a double outside the byte's range is undefined. The fraction is
// dropped, so 0.5 gives 127. The position is not checked here; the callers loop only over the
// bitmap's own width and height.
void put(Bitmap& bitmap, int x, int y, Colour colour) {
    std::uint8_t* pixel = bitmap.pixel(x, y);
    pixel[0] = static_cast<std::uint8_t>(std::clamp(colour.r, 0.0, 1.0) * 255);
    pixel[1] = static_cast<std::uint8_t>(std::clamp(colour.g, 0.0, 1.0) * 255);
    pixel[2] = static_cast<std::uint8_t>(std::clamp(colour.b, 0.0, 1.0) * 255);
    pixel[3] = 255;
}

// Sky, sun, two ridges of hills and a lake, all in the colours of the hue.
Bitmap scene(int hue, int width, int height) {
    Bitmap bitmap(width, height);
    // Shifts the ridges by the hue, so scenes of different hues differ in outline as well as in
    // colour.
    const double phase = hue * 0.0175;
    const Colour skyTop = fromHSV(hue, 0.45, 0.85);
    const Colour skyLow = fromHSV(hue + 30, 0.12, 1.0);
    const Colour sun = fromHSV(hue + 180, 0.35, 1.0);
    const Colour farHills = fromHSV(hue + 20, 0.35, 0.62);
    const Colour nearHills = fromHSV(hue + 60, 0.5, 0.42);
    const Colour water = fromHSV(hue, 0.4, 0.7);
    const double sunX = width * 0.72;
    const double sunY = height * 0.28;
    const double sunR = std::min(width, height) * 0.09;
    for (int x = 0; x < width; ++x) {
        const double u = static_cast<double>(x) / width;
        // The ridge heights depend only on x, so columns are the outer loop and each height is
        // worked out once. For a height of 1000 the far ridge stays between 420 and 620, the near
        // one between 610 and 750.
        const double far =
            height * (0.52 + 0.07 * std::sin(u * 7 + phase) + 0.03 * std::sin(u * 19 + 2 * phase));
        const double near =
            height * (0.68 + 0.05 * std::sin(u * 5 + 3 * phase) + 0.02 * std::sin(u * 23 + phase));
        for (int y = 0; y < height; ++y) {
            const double v = static_cast<double>(y) / height;
            // The layers are painted back to front, each test overriding the one before: sky, sun,
            // far hills, near hills, water. Changing the order would put the sun in front of the
            // hills. The sky reaches its lower colour at 60% of the height.
            Colour colour = mix(skyTop, skyLow, std::min(1.0, v / 0.6));
            if (std::hypot(x - sunX, y - sunY) < sunR) {
                colour = sun;
            }
            if (y > far) {
                // Haze: 15% of the lower sky's colour at the ridge, fading further down.
                colour = mix(farHills, skyLow, 0.15 * (1 - (y - far) / height));
            }
            if (y > near) {
                colour = nearHills;
            }
            // The near ridge never comes lower than 75% of the height, so the water always meets
            // the near hills. The sine moves the mix between 0.15 and 0.35, which draws ripples.
            if (v > 0.84) {
                colour = mix(water, skyTop, 0.25 + 0.1 * std::sin(y * 0.8 + u * 30));
            }
            put(bitmap, x, y, colour);
        }
    }
    return bitmap;
}

// A head and shoulders in light grey on the hue.
Bitmap avatar(int hue) {
    Bitmap bitmap(kAvatarSide, kAvatarSide);
    const Colour ground = fromHSV(hue, 0.45, 0.82);
    const Colour figure = {0.97, 0.97, 0.97};
    const double c = kAvatarSide / 2.0;
    for (int y = 0; y < kAvatarSide; ++y) {
        for (int x = 0; x < kAvatarSide; ++x) {
            const bool head = std::hypot(x - c, y - kAvatarSide * 0.4) < kAvatarSide * 0.19;
            // An ellipse centred almost at the lower edge, so only its upper part shows: on 240
            // points its centre is at 235.2 and its top at 163.2, below the head, which ends at
            // 141.6.
            const double dx = (x - c) / (kAvatarSide * 0.36);
            const double dy = (y - kAvatarSide * 0.98) / (kAvatarSide * 0.3);
            const bool shoulders = dx * dx + dy * dy < 1;
            put(bitmap, x, y, head || shoulders ? figure : ground);
        }
    }
    return bitmap;
}

std::string bytesOf(const std::vector<std::uint8_t>& data) {
    return std::string(data.begin(), data.end());
}

// A little tune, a note every 0.4 s with a soft start and end.
std::vector<short> tune(int seconds) {
    static constexpr std::array<double, 8> kNotes{523.25, 659.25, 783.99, 659.25,
                                                  587.33, 698.46, 880.0,  783.99};
    const int total = seconds * kSampleRate;
    // 8000 * 2 / 5 is 3200 samples, so the eight notes last 3.2 s and then start over.
    const int noteLength = kSampleRate * 2 / 5;
    std::vector<short> samples(static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i) {
        const int within = i % noteLength;
        const double frequency = kNotes[static_cast<std::size_t>(i / noteLength) % kNotes.size()];
        // Rises over the first 400 samples and falls over the last 800, so no note starts or stops
        // with a click. Samples 200 and 2800 of a note are both at half strength. With a peak of
        // 7000 the result fits a short.
        const double envelope = std::min({1.0, within / 400.0, (noteLength - within) / 800.0});
        const double t = static_cast<double>(i) / kSampleRate;
        samples[static_cast<std::size_t>(i)] =
            static_cast<short>(7000 * envelope * std::sin(2 * std::numbers::pi * frequency * t));
    }
    return samples;
}

// Writes the AMR file header and then the encoded frames one after another.
std::string amr(const std::vector<short>& samples) {
    std::string file = "#!AMR\n";
    void* encoder = Encoder_Interface_init(0);
    std::array<unsigned char, 64> frame{};
    // Only whole frames are encoded. A tune is a whole number of seconds, 50 frames each, so none
    // of it is lost.
    for (std::size_t start = 0; start + kFrameSamples <= samples.size(); start += kFrameSamples) {
        // The size is held at 0 or more before the cast, since a negative one would become a huge
        // length.
        const int size =
            Encoder_Interface_Encode(encoder, MR122, samples.data() + start, frame.data(), 0);
        file.append(reinterpret_cast<const char*>(frame.data()),
                    static_cast<std::size_t>(std::max(size, 0)));
    }
    Encoder_Interface_exit(encoder);
    return file;
}

// Every "/media/<name>" text inside the value.
void collectMediaNames(const nlohmann::json& value, std::vector<std::string>& names) {
    // The text has to begin with the prefix; a path in the middle of a sentence is not taken.
    // Looping over an object visits its values, so keys are not looked at.
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text.starts_with(SampleMedia::kPathPrefix)) {
            names.push_back(text.substr(std::string(SampleMedia::kPathPrefix).size()));
        }
    } else if (value.is_structured()) {
        for (const nlohmann::json& item : value) {
            collectMediaNames(item, names);
        }
    }
}

}  // namespace

SampleMedia::SampleMedia(const nlohmann::json& data) { add(data); }

void SampleMedia::add(const nlohmann::json& data) {
    std::vector<std::string> names;
    collectMediaNames(data, names);
    for (const std::string& name : names) {
        // A name used by several posts is made and kept once.
        if (files_.contains(name)) {
            continue;
        }
        std::optional<File> file = makeOnce(name);
        if (!file) {
            throw std::runtime_error("sample service: no way to make the sample file " + name);
        }
        files_.emplace(name, std::move(*file));
    }
}

void SampleMedia::makeAbsolute(nlohmann::json& value, const std::string& origin) {
    if (value.is_string()) {
        // A text that already carries the origin no longer begins with the prefix, so running this
        // over it again changes nothing.
        if (value.get_ref<const std::string&>().starts_with(kPathPrefix)) {
            value = origin + value.get<std::string>();
        }
    } else if (value.is_structured()) {
        for (nlohmann::json& item : value) {
            makeAbsolute(item, origin);
        }
    }
}

const SampleMedia::File* SampleMedia::find(const std::string& name) const {
    const auto found = files_.find(name);
    // The pointer leads into the map, whose entries stay in place when others are added.
    return found == files_.end() ? nullptr : &found->second;
}

std::optional<SampleMedia::File> SampleMedia::makeOnce(const std::string& name) {
    static std::mutex lock;
    static std::map<std::string, File> made;
    {
        const std::scoped_lock held(lock);
        if (const auto found = made.find(name); found != made.end()) {
            return found->second;
        }
    }
    // Made outside the lock, so a slow picture does not hold up other names. Two threads may make
    // the same file at once; emplace keeps the first and each caller has its own copy.
    std::optional<File> file = make(name);
    const std::scoped_lock held(lock);
    // Once the limit is reached, further names still work but are made anew at each request to
    // makeOnce. Names that fit no pattern are not remembered.
    if (file && made.size() < kMaxRememberedFiles) {
        made.emplace(name, *file);
    }
    return file;
}

std::optional<SampleMedia::File> SampleMedia::make(const std::string& name) {
    // The patterns limit the number of digits, so stoi can't overflow; the ranges are checked
    // after the match.
    static const std::regex kScene(R"(scene-(\d{1,3})-(\d{1,4})x(\d{1,4})\.jpg)");
    static const std::regex kAvatar(R"(avatar-(\d{1,3})\.jpg)");
    static const std::regex kVoice(R"(voice-(\d{1,2})s\.amr)");
    std::smatch match;
    // Reads whatever `match` holds at that moment, so it may be called only after a successful
    // regex_match, which the order of the && conditions ensures.
    const auto number = [&](std::size_t index) { return std::stoi(match[index].str()); };
    const auto inRange = [](int value, int low, int high) { return value >= low && value <= high; };
    // "scene-200-640x480.jpg" gives hue 200 at 640 by 480. "scene-360-640x480.jpg" fits the
    // pattern but fails the range and ends as nullopt.
    if (std::regex_match(name, match, kScene) && inRange(number(1), 0, 359) &&
        inRange(number(2), 1, kMaxSide) && inRange(number(3), 1, kMaxSide)) {
        return File{"image/jpeg",
                    bytesOf(ImageCodec::encodeJPEG(scene(number(1), number(2), number(3)), 0.85))};
    }
    if (std::regex_match(name, match, kAvatar) && inRange(number(1), 0, 359)) {
        return File{"image/jpeg", bytesOf(ImageCodec::encodeJPEG(avatar(number(1)), 0.85))};
    }
    // "voice-5s.amr" gives 40000 samples, which make 250 frames.
    if (std::regex_match(name, match, kVoice) && inRange(number(1), 1, kMaxVoiceSeconds)) {
        return File{"audio/amr", amr(tune(number(1)))};
    }
    return std::nullopt;
}

}  // namespace quelto
