#pragma once
// The whole description of an activity, which a member reaches from the see-detail row of the
// activity's page: the text with its links and phone numbers, every picture one under another,
// and the author with a call button. It shows the activity it is given as it was when opened
// and sends nothing itself.
//
// It also holds the way to an author's home page that the activity's pages share: back to the
// open page of that person (or to the "me" tab for one's own activity) when the stack has one,
// else a new page. Main thread only.

#include <memory>
#include <string>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UIScrollViewDelegate.h"

namespace quelto {

class ActivityAuthorView;
class ActivityDescriptionView;
class ActivityPicturesView;
class QVUser;
class UIScrollView;

class ActivityDetailForAuthorViewController : public QVViewController, public UIScrollViewDelegate {
public:
    static constexpr double kSectionGap = 12;

    ~ActivityDetailForAuthorViewController() override;

    // A new page of the activity, pushed on `navigation`.
    static void push(UINavigationController* navigation, const std::shared_ptr<QVPublishAtom>& activity);
    // The newest screen of the stack showing `user`'s home page, or the main screen when its
    // "me" tab shows and `user` is the signed-in user.
    static UIViewController* findAuthorPushTarget(UINavigationController* navigation, const QVUser& user);
    // Back to that screen, else a new home page of `user`.
    static void openAuthorPage(UINavigationController* navigation, const std::shared_ptr<QVUser>& user);

    void setAtom(std::shared_ptr<QVPublishAtom> atom) { atom_ = std::move(atom); }
    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }

    void viewDidLoad() override;
    UIViewController* getImageBrowerContainViewController() override { return this; }
    void navTapAction();
    void authorDetailAction();
    void callAction();
    void scrollViewDidScroll(UIScrollView* scrollView) override;

    UIScrollView* scrollView() const { return scrollView_.get(); }
    ActivityDescriptionView* descriptionView() const { return descriptionView_.get(); }
    // None without pictures.
    ActivityPicturesView* imageDescriptionView() const { return imageDescriptionView_.get(); }
    ActivityAuthorView* authorView() const { return authorView_.get(); }

private:
    void setupNav(const std::string& title);
    void setupUI();
    double setupActivityDescriptionView(double y);
    double setupActivityImageDescriptionView(double y);
    double setupActivityAuthorView(double y);

    std::shared_ptr<QVPublishAtom> atom_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<ActivityDescriptionView> descriptionView_;
    std::shared_ptr<ActivityPicturesView> imageDescriptionView_;
    std::shared_ptr<ActivityAuthorView> authorView_;
};

}  // namespace quelto
