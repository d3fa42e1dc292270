#pragma once
// The pictures and voice clips of the sample posts, made in memory when the service starts, so
// the repository holds no media. A file's name says what to make:
//
//   scene-<hue>-<width>x<height>.jpg   a landscape in the colours of the hue (0-359)
//   avatar-<hue>.jpg                   a 240 x 240 portrait silhouette on the hue
//   voice-<seconds>s.amr               a short tune, AMR-NB at 12.2 kbit/s (1 to 60 s)
//
// Pictures are at most 2000 points a side. Read-only once the service serves them, so any
// thread may. Services started in one process (the tests start many) make each file once.

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace quelto {

class SampleMedia {
public:
    struct File {
        std::string contentType;
        std::string bytes;
    };

    // Makes every file that a "/media/<name>" text anywhere in `data` names; throws
    // std::runtime_error for a name that fits no pattern.
    explicit SampleMedia(const nlohmann::json& data);
    // Makes the files that `data` names and are not made yet; before the service starts.
    void add(const nlohmann::json& data);

    // The file of that name, or null.
    const File* find(const std::string& name) const;

    // The file a name describes, or none when it fits no pattern.
    static std::optional<File> make(const std::string& name);

    static constexpr const char* kPathPrefix = "/media/";

    // Makes every "/media/..." text in `value` absolute on the service's origin.
    static void makeAbsolute(nlohmann::json& value, const std::string& origin);

private:
    // make, remembered for the process.
    static std::optional<File> makeOnce(const std::string& name);

    std::map<std::string, File> files_;
};

}  // namespace quelto
