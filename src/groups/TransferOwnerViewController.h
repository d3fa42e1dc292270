#pragma once
// The owner's way out of a group: pick the member who becomes the owner, confirm, and the
// group is handed over and then left; a successful leave closes the screen. The candidates are
// the members below the viewer's role (an owner's: everyone but the owner), in letter sections
// by their nicknames, with a local search.
//
// Members are fetched as the screen opens when fewer are cached than the group counts (the
// group page and the list answers carry none), and the candidates are chosen again from them.
//
// The pair is started only with the network up. Once the service has taken the transfer, the
// screen remembers it: a failed leave offers to try the leave again, and a later pick sends
// only the leave, never a second transfer (the user is no longer the owner). The group is
// fetched again after a failed leave, so the pages that show it learn the user's new role.
//
// Threads: main thread only, but for the search's walk.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "groups/GroupMemberSectionsViewController.h"

namespace quelto {

class KDAlertView;

class TransferOwnerViewController : public GroupMemberSectionsViewController {
public:
    TransferOwnerViewController();
    ~TransferOwnerViewController() override;

    void viewDidLoad() override;

    // The members a viewer of `viewerRole` may hand the group to, in list order.
    static Members candidatesFor(const Members& members, std::int32_t viewerRole);

    void initGroupMemberData();
    void transferGroupWithMember(const std::shared_ptr<QVGroupMember>& member);
    void LogoutGroupMember();

    bool transferDone() const { return transferDone_; }
    KDAlertView* alert() const { return alert_.get(); }

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

protected:
    Members searchedMembers() const override { return candidates_; }
    std::optional<std::string> nameOf(QVGroupMember& member) const override;
    void dataProcess(const Members& members) override;
    void showAllMembers() override { dataProcess(candidates_); }

private:
    std::weak_ptr<TransferOwnerViewController> weakSelf();
    template <class Then>
    auto oneRequest(Then then);
    void showQuestion(const std::string& title, std::function<void()> confirmed);
    void leaveFailed();
    void fetchMembers();

    Members candidates_;
    bool transferDone_ = false;
    bool busy_ = false;
    std::unique_ptr<KDAlertView> alert_;
};

}  // namespace quelto
