#pragma once
// The app's bundle: where its resources are and what version it is.

#include <filesystem>
#include <string>

namespace quelto {

class Bundle {
public:
    // The folder of strings, pictures and sample settings. Defaults to the source tree's
    // resources/ folder; the app or a test may point it elsewhere.
    static std::filesystem::path resourcePath();
    static void setResourcePath(std::filesystem::path path);

    // "CFBundleShortVersionString": the version users see, such as "2.3.0".
    static std::string shortVersionString();

    // The text of `key` in the string table `table` (the file <table>.json in the resource
    // folder, an object of key and text); the key itself when the table lacks it.
    static std::string localizedString(const std::string& key,
                                       const std::string& table = "Localizable");
};

}  // namespace quelto
