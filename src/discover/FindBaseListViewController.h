#pragma once
// The base of the six discover lists: the activities, votes or shows of all users, or of one
// user. A list's kind (FindListKind) gives its title, request, relation key and empty-list
// texts; a personal list tells the signed-in user's own list from another user's afresh
// wherever that matters. The all-users lists head their table with the banners of their posts
// in flight and follow the new-posts flag of their kind: a set flag refreshes the list when it
// appears, and the flag goes down only once a refresh is under way or a first page came.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "discover/FindListKind.h"
#include "feed/QVBasePublishTableViewController.h"

namespace quelto {

class QVUser;

class FindBaseListViewController : public QVBasePublishTableViewController {
public:
    explicit FindBaseListViewController(const FindListKind& kind) : kind_(kind) {}

    // The title, the kind, then the stored list and the table.
    void viewDidLoad() override;
    std::shared_ptr<UIView> getHeaderView() override;

    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> descriptionForEmptyDataSet(UIScrollView* scrollView) override;

    const FindListKind& kind() const { return kind_; }

protected:
    std::string firstPageURL() const override;
    std::string relationKey() const override;
    // A personal list takes only its user's own posts.
    bool acceptsSentPost(const QVPublishAtom& atom) const override;
    void refreshOnAppear() override;
    void didAcceptFirstPage() override;

    // The user of a personal list, set by its opener before the view loads.
    const std::shared_ptr<QVUser>& user() const { return user_; }
    void setUser(std::shared_ptr<QVUser> user) { user_ = std::move(user); }

private:
    std::int64_t listedUserID() const;
    // A personal list of the signed-in user.
    bool isOwnList() const;
    const FindListTexts& texts() const;
    void clearNewPostsFlag() const;

    const FindListKind& kind_;
    std::shared_ptr<QVUser> user_;
};

}  // namespace quelto
