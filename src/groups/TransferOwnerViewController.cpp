/*
 * Lists the members who can take over the group, then runs two requests in a row for the one
 * picked: the transfer and the leave. A row tap leads through a question to
 * transferGroupWithMember, whose success sets transferDone_ and goes straight on to
 * LogoutGroupMember. The member fetch, the transfer and the leave have their answers wrapped by
 * oneRequest, which keeps busy_; taps, the transfer and the leave are refused while it is set.
 */
#include "groups/TransferOwnerViewController.h"

#include "BaseUI-Kit/KDAlertView.h"
#include "core/LocalizedFormat.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupMember.h"
#include "groups/TransferOwnerCell.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "ui/UITableView.h"

namespace quelto {

TransferOwnerViewController::TransferOwnerViewController() = default;
TransferOwnerViewController::~TransferOwnerViewController() = default;

std::weak_ptr<TransferOwnerViewController> TransferOwnerViewController::weakSelf() {
    return std::static_pointer_cast<TransferOwnerViewController>(shared_from_this());
}

// One request at a time, behind the waiting indicator: `then` gets the answer while the screen
// lives, once the indicator went.
template <class Then>
auto TransferOwnerViewController::oneRequest(Then then) {
    busy_ = true;
    showWaittingView();
    // The parameter pack lets one wrapper fit answers of different shapes: an outcome for the
    // fetch, a bool for the transfer, and three values for the leave.
    return [weak = weakSelf(), then = std::move(then)](const auto&... answer) {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        // busy_ must be cleared before `then` runs: the transfer's answer calls LogoutGroupMember,
        // which returns at once while busy_ is set, and the leave would never be sent.
        self->busy_ = false;
        self->hideWaittingView();
        then(*self, answer...);
    };
}

GroupMemberSectionsViewController::Members TransferOwnerViewController::candidatesFor(
    const Members& members, std::int32_t viewerRole) {
    Members candidates;
    if (viewerRole != kOwner && viewerRole != kAdministrator) {
        return candidates;
    }
    for (const auto& member : members) {
        // A larger number means a lower role, and equals are left out, so an administrator is not
        // offered other administrators. A member without a role is taken as kOwner; for an owner
        // the test is then kOwner > kOwner, and that member is skipped.
        if (member->group_role.value_or(kOwner) > viewerRole) {
            candidates.push_back(member);
        }
    }
    return candidates;
}

void TransferOwnerViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    setupFrame("GROUP_MEMBER_COUNT");
    initGroupMemberData();
    // What is cached shows at once, and the fetch only completes it. With 3 members cached and a
    // count of 5 it runs; with 5 of 5 it runs only if none of them is a candidate. An unknown
    // count is 0, which leaves the empty list as the only trigger.
    if (candidates_.empty() ||
        static_cast<std::int64_t>(group_->group_members.count()) <
            group_->member_count.get().value_or(0)) {
        fetchMembers();
    }
}

void TransferOwnerViewController::initGroupMemberData() {
    // Runs on opening and again after a successful fetch, and reads the viewer's role anew each
    // time.
    candidates_ = candidatesFor(group_->group_members.allObjects(), viewerRole(*group_));
    reloadTableView();
}

// The group page and the list answers carry no members: an owner who never opened the member
// list would find nobody to hand the group to, and could never leave it.
void TransferOwnerViewController::fetchMembers() {
    QVContactsManager::sharedInstance().requestChatsGroupsMembersFromServer(
        group_, oneRequest([](TransferOwnerViewController& self, const RestRule::Outcome& outcome) {
            // A failed fetch leaves the candidates already listed in place, so they can still be
            // picked.
            if (outcome.success) {
                self.initGroupMemberData();
            } else {
                QVUtils::showAlert(std::nullopt, NSLocalizedString("GROUP_GET_DETAIL_FAILED"));
            }
        }));
}

std::optional<std::string> TransferOwnerViewController::nameOf(QVGroupMember& member) const {
    return member.user ? member.user->nickname : std::nullopt;
}

// Sections are built from the same nickname that nameOf returns; a member without a user has no
// name in either.
void TransferOwnerViewController::dataProcess(const Members& members) {
    showSections(sectionsOf(members, [](QVGroupMember& member) {
        return member.user ? member.user->nickname : std::nullopt;
    }));
}

// --- Handing over and leaving ---

void TransferOwnerViewController::showQuestion(const std::string& title,
                                               std::function<void()> confirmed) {
    alert_ = std::make_unique<KDAlertView>(
        title, "", NSLocalizedString("GLOBAL_CANCEL"), NSLocalizedString("GLOBAL_OK"), [] {},
        std::move(confirmed));
}

void TransferOwnerViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView,
                                                                   NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    const auto member = memberAt(indexPath);
    // A tap during a request is dropped, not queued.
    if (!member || busy_) {
        return;
    }
    // Handed over already: only the leave is left to do.
    if (transferDone_) {
        showQuestion(NSLocalizedString("GROUP_LOGOUT_ALERT"), [weak = weakSelf()] {
            if (const auto self = weak.lock()) {
                self->LogoutGroupMember();
            }
        });
        return;
    }
    const std::string nickname = member->user ? member->user->nickname.value_or("") : "";
    // The callback holds the member itself, not the index path, so a list reloaded while the
    // question is open can't change who receives the group.
    showQuestion(
        LocalizedFormat::string("GROUP_DISSOLVE_TRANSFER_OWNER_TO_OTHRT_ALERT", {nickname}),
        [weak = weakSelf(), member] {
            if (const auto self = weak.lock()) {
                self->transferGroupWithMember(member);
            }
        });
}

void TransferOwnerViewController::transferGroupWithMember(
    const std::shared_ptr<QVGroupMember>& member) {
    if (transferDone_) {
        LogoutGroupMember();
        return;
    }
    // Without network the pair would stop half-way: nothing starts.
    if (busy_ || !QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    QVContactsManager::sharedInstance().requestTransferGroup(
        *group_, *member, oneRequest([](TransferOwnerViewController& self, bool success) {
            if (!success) {
                QVUtils::showAlert(std::nullopt, NSLocalizedString("GROUP_LOGOUT_FAILED"));
                return;
            }
            // Set before the leave is tried. If the network has dropped meanwhile,
            // LogoutGroupMember returns without sending, and the next pick still knows that the
            // transfer is done.
            self.transferDone_ = true;
            self.LogoutGroupMember();
        }));
}

void TransferOwnerViewController::LogoutGroupMember() {
    if (busy_ || !QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    QVContactsManager::sharedInstance().requestLogoutGroup(
        *group_, oneRequest([](TransferOwnerViewController& self, bool success, const std::shared_ptr<QVGroup>&,
                               std::int32_t) {
            if (success) {
                self.cancelAction();
            } else {
                self.leaveFailed();
            }
        }));
}

// The group has a new owner while the user is still in it: the user's role is fetched again,
// and the leave may be tried again at once.
void TransferOwnerViewController::leaveFailed() {
    // The refresh gets an empty handler, and the question below does not wait for it.
    QVContactsManager::sharedInstance().requestChatsGroupDetailFromServer(*group_, {});
    showQuestion(NSLocalizedString("GROUP_LOGOUT_FAILED"), [weak = weakSelf()] {
        if (const auto self = weak.lock()) {
            self->LogoutGroupMember();
        }
    });
}

// --- Rows ---

std::shared_ptr<UITableViewCell> TransferOwnerViewController::tableViewCellForRowAtIndexPath(
    UITableView* tableView, NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<TransferOwnerCell>(
        tableView->dequeueReusableCellWithIdentifier(TransferOwnerCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<TransferOwnerCell>(tableView->frame().size.width);
    }
    // Set on new and reused cells alike, since a reused one still shows the member of its former
    // row.
    cell->setMember(memberAt(indexPath));
    return cell;
}

}  // namespace quelto
