#pragma once
// A group's description, read-only, for anyone who opens the group's page: its pictures as
// swipeable pages under the bar (a tap opens the full-screen browser), then its text, which
// scrolls when long. What the group holds when the page is built is what it shows. Main
// thread only.

#include <memory>

#include "BaseUI-Kit/QVViewController.h"

namespace quelto {

class QVGroup;
class QVImageCard;
class UITextView;

class GroupDescriptionViewController : public QVViewController {
public:
    void setGroup(std::shared_ptr<QVGroup> group) { group_ = std::move(group); }

    void viewDidLoad() override;
    UIViewController* getImageBrowerContainViewController() override { return this; }

    QVImageCard* imageCard() const { return imageCard_.get(); }
    UITextView* textView() const { return textView_.get(); }

private:
    std::shared_ptr<QVGroup> group_;
    std::shared_ptr<QVImageCard> imageCard_;
    std::shared_ptr<UITextView> textView_;
};

}  // namespace quelto
