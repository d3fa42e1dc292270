#pragma once
// A matched address-book contact in the import list and its search: the contact's avatar on
// the service, the name in the address book, the name on the service ("<app>: <name>"), and
// the relation as a button that invites a stranger (4) or approves a request (1).
//
// The name on the service is the one the user gave the person when they are friends already,
// followed as the user renames them (a change heard on any thread is drawn on the main queue
// while the row still shows that record). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "people/FriendStatusCell.h"

namespace quelto {

class QVFriend;

class ImportFriendStatusCell : public FriendStatusCell {
public:
    static constexpr const char* kReuseIdentifier = "ImportFriendStatusCell";
    static constexpr double kHeight = 54;

    using RecordHandle = std::function<void(const std::shared_ptr<QVFriend>& record)>;

    // A row laid out to the width of the table that shows it.
    explicit ImportFriendStatusCell(double tableViewWidth);
    ~ImportFriendStatusCell() override;

    // Shows the record and follows the alias of the friend it is.
    void setFriend(std::shared_ptr<QVFriend> record);
    const std::shared_ptr<QVFriend>& friendAtom() const { return record_; }

    void updateStatusButton() override;
    void updateRuvuNickNameLable();

    // Called with the row's record: the invite button (a stranger), the approve button (a request).
    RecordHandle inviteRecordHandle;
    RecordHandle approveRecordHandle;

    UILabel* ruvuNicknameLable() const { return reasonLable(); }

private:
    void layoutLabels();
    void setupKVO();

    std::shared_ptr<QVFriend> record_;
    std::uint64_t observation_ = 0;
    // The rows draw their own line along the bottom.
    std::shared_ptr<UIView> spLineView_;
};

}  // namespace quelto
