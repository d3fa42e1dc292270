#pragma once
// About: the logo, name and version, the version check (run each time the screen is built,
// offering the update), the FAQ with feedback, sharing the app, the privacy policy, rating the
// app, and the two closing lines at the foot of the page.

#include <memory>

#include "settings/BaseSetViewController.h"

namespace quelto {

class MGLine;
class MGScrollView;
class QVVersion;

class AboutUsViewController : public BaseSetViewController {
public:
    // The store's review page of the app.
    static constexpr const char* kReviewURL = "https://apps.apple.com/app/id1000000000?action=write-review";

    AboutUsViewController() = default;

    void setupUI() override;

    MGScrollView* scrollerView() const { return scrollerView_.get(); }
    MGLine* versionRemind() const { return versionRemind_.get(); }
    const std::shared_ptr<QVVersion>& curVersion() const { return curVersion_; }

    std::string getAppNameAndVersion() const;
    void checkNewVersion();
    void showNewVersion();
    void openFAQ();
    void inviteFriends();
    void openPrivacyUrl();
    void starQuelto();

private:
    void versionChecked(bool found, std::shared_ptr<QVVersion> version);
    void setupCopyRitghtLine(const std::string& text);

    std::shared_ptr<MGScrollView> scrollerView_;
    std::shared_ptr<MGLine> versionRemind_;
    std::shared_ptr<QVVersion> curVersion_;
};

}  // namespace quelto
