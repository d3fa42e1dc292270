#pragma once
// The keyboards the user has switched on. The first active one decides how text limits treat
// an input-method composition ("zh-Hans" for Simplified Chinese pinyin). One list per
// application context; tests set it. A change reaches the keyboard, whose height depends on it.

#include <string>
#include <vector>

namespace quelto {

class UITextInputMode {
public:
    explicit UITextInputMode(std::string primaryLanguage) : primaryLanguage_(std::move(primaryLanguage)) {}

    const std::string& primaryLanguage() const { return primaryLanguage_; }

    // "en-US" until told otherwise.
    static std::vector<UITextInputMode> activeInputModes();
    static void setActiveInputModes(std::vector<UITextInputMode> modes);

private:
    std::string primaryLanguage_;
};

}  // namespace quelto
