#pragma once
// The people limit of an activity being written: at most four digits, an empty field meaning
// no limit (0). A limit of exactly "1" is refused with a toast. Main thread only.

#include <cstdint>
#include <functional>

#include "editors/QVFieldPageViewController.h"

namespace quelto {

class ChooseActivityMemberViewController : public QVFieldPageViewController {
public:
    static constexpr std::size_t kMaxDigits = 4;
    using MemberHandle = std::function<void(std::int32_t count)>;

    void setMemberCount(std::int32_t count) { memberCount_ = count; }
    void setMemberHandle(MemberHandle handle) { memberHandle_ = std::move(handle); }

    void saveAction() override;
    void textFieldDidChange() override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;

    // The leading integer of a limit's text; 0 without leading digits, and for a number too
    // large to be a limit.
    static std::int32_t leadingCount(const std::string& text);

protected:
    const char* titleKey() const override { return "PUBLIC_ACTIVITY_PEOPLE_COUNT"; }
    void configureField(UITextField& field) override;

private:
    std::int32_t memberCount_ = 0;
    MemberHandle memberHandle_;
};

}  // namespace quelto
