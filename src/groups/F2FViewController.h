#pragma once
// The face-to-face group: people standing together type the same four digits. The fourth digit
// sends the code; the service answers with the group of that code and the user's membership in
// it, which join the people manager's cache. The screen then shows the group's members, four to
// a row, growing as others join with the same code (the grid follows the group's member count),
// and a button that opens the group's chat. A failed code leaves the four digits: deleting one
// and typing another sends again.
//
// Threads: main thread only; the member count is heard on any thread and the grid reloads on
// the main queue while the screen lives.

#include <cstdint>
#include <memory>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UICollectionViewDataSource.h"
#include "ui/UICollectionViewDelegateFlowLayout.h"

namespace quelto {

class F2FNumPadView;
class KeyView;
class QVBaseView;
class QVF2FGroup;
class QVGroup;
class QVGroupMember;
class UIButton;
class UICollectionView;
class UICollectionViewFlowLayout;
class UILabel;

class F2FViewController : public QVViewController,
                          public UICollectionViewDataSource,
                          public UICollectionViewDelegateFlowLayout {
public:
    static constexpr std::size_t kCodeLength = 4;
    static constexpr double kKeyViewSide = 40;
    static constexpr double kBottomBandHeight = 62;
    static constexpr const char* kApplyPath = "/group/facetoface/apply/";

    F2FViewController();
    ~F2FViewController() override;

    void viewDidLoad() override;
    void cancelAction() override;

    // The gap between the screen's parts: 38 on a phone at least 667 pt high, else 18.
    static double gapFor(bool phone, double screenHeight);

    void numAction(int tag);
    void createF2FGroupAction();
    void handleCreateGroupSucceed(const QVF2FGroup& answer);
    void messageAction();

    // --- For tests and the outline ---
    const std::vector<int>& keysArray() const { return keysArray_; }
    KeyView* keyViewAt(std::size_t index) const;
    F2FNumPadView* numPadView() const { return numPadView_.get(); }
    UILabel* descriptionLable() const { return descriptionlable_.get(); }
    UICollectionView* collectView() const { return collectView_.get(); }
    UIButton* joinButton() const { return joinButton_.get(); }
    const std::shared_ptr<QVGroup>& f2fGroup() const { return F2FGroup_; }
    const std::vector<std::shared_ptr<QVGroupMember>>& shownMembers() const { return members_; }

    // --- The grid ---
    std::size_t collectionViewNumberOfItemsInSection(UICollectionView* collectionView,
                                                     std::size_t section) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(
        UICollectionView* collectionView, NSIndexPath indexPath) override;
    std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(
        UICollectionView* collectionView, UICollectionViewFlowLayout* layout,
        NSIndexPath indexPath) override;
    std::optional<UIEdgeInsets> collectionViewLayoutInsetForSectionAtIndex(
        UICollectionView* collectionView, UICollectionViewFlowLayout* layout,
        std::size_t section) override;
    std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
        UICollectionView* collectionView, UICollectionViewFlowLayout* layout,
        std::size_t section) override;
    std::optional<double> collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
        UICollectionView* collectionView, UICollectionViewFlowLayout* layout,
        std::size_t section) override;

private:
    std::weak_ptr<F2FViewController> weakSelf();
    void setupNav();
    void setupCreateUI();
    void setupJoinUI();
    void setupKVO();
    void sendGetChatGroupMembersFromServer();
    void reloadMembers();
    KeyView* getCurrentInputKeyView() const;
    KeyView* getCurrentDeleteKeyView() const;

    double gap_ = 18;
    std::vector<int> keysArray_;
    std::shared_ptr<UILabel> titleLable_;
    std::shared_ptr<UILabel> descriptionlable_;
    std::vector<std::shared_ptr<KeyView>> keyViews_;
    std::shared_ptr<QVBaseView> createBGView_;
    std::shared_ptr<F2FNumPadView> numPadView_;
    std::shared_ptr<QVGroup> F2FGroup_;
    // The grid's members, taken from the group's list on the main thread at each reload.
    std::vector<std::shared_ptr<QVGroupMember>> members_;
    double elementCellWidth_ = 0;
    double elementCellHeigh_ = 0;
    std::shared_ptr<UICollectionView> collectView_;
    std::shared_ptr<UIButton> joinButton_;
    bool sending_ = false;
};

}  // namespace quelto
