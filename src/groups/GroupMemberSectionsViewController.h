#pragma once
// The frame of the screens that list a group's members in letter sections: the member list,
// the administrator editor and the ownership transfer. A title bar (a tap on it scrolls the list
// to its top) with the back button, the search strip, and a plain list of member rows 50 pt
// high under 25 pt grey section headers, with the letter index (an empty entry first, which
// shows the top; a letter shows its section or the next one there is).
//
// A search walks a snapshot of the screen's members (searchedMembers) by the names the screen
// sections them by (nameOf) on the global queue; only the newest search's matches are shown.
// An empty or cleared field shows every member again (showAllMembers).
//
// Threads: main thread only, but for the search's walk (QVPeopleSearcher).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "people/FriendSortSection.h"
#include "people/QVPeopleSearcher.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class GroupMemberButton;
class QVGroup;
class QVGroupMember;
class UINavigationBar;
class UITableView;
class UITextField;

class GroupMemberSectionsViewController : public QVViewController,
                                          public UITextFieldDelegate,
                                          public UITableViewDataSource,
                                          public UITableViewDelegate {
public:
    using Members = std::vector<std::shared_ptr<QVGroupMember>>;
    using Sections = FriendSortSections<QVGroupMember>;

    static constexpr std::size_t kSearchMaxLength = 20;
    static constexpr double kSearchStripHeight = 56;
    static constexpr double kRowHeight = 50;
    static constexpr double kSectionHeaderHeight = 25;

    // Set by the opener before the push: the people manager's cached group.
    void setGroup(std::shared_ptr<QVGroup> group) { group_ = std::move(group); }
    const std::shared_ptr<QVGroup>& group() const { return group_; }

    // `members` in letter sections by the names `nameOf` gives, "#" last, each in list order.
    template <class NameOf>
    static std::shared_ptr<const Sections> sectionsOf(const Members& members, NameOf nameOf) {
        std::vector<std::optional<std::string>> names;
        names.reserve(members.size());
        for (const auto& member : members) {
            names.push_back(nameOf(*member));
        }
        return makeFriendSortSections(members, names);
    }
    // `members` in letter sections by their display names; the friends are indexed by id
    // once, so the list is built in one pass.
    static std::shared_ptr<const Sections> displayNameSections(const Members& members);
    // The index beside the list: an empty entry, "A" to "Z", "#".
    static const std::vector<std::string>& indexTitles();
    // The signed-in user's role in the group: 0 owner, 1 administrator, 2 member; an absent
    // role (or membership) reads as not a member (3), never as the owner.
    static constexpr std::int32_t kOwner = 0;
    static constexpr std::int32_t kAdministrator = 1;
    static constexpr std::int32_t kNotMember = 3;
    static std::int32_t viewerRole(const QVGroup& group);

    void search(const std::string& text);
    void navTapAction();
    // Shows the members again: searched again while a key stands in the field, else all.
    void reloadTableView();
    // A row's button was pressed; nothing here.
    virtual void buttonAction(GroupMemberButton* /*button*/) {}

    // --- For tests and the outline ---
    const Sections& sections() const { return *sortMemberArray_; }
    UITableView* tableView() const { return tableView_.get(); }
    UITextField* searchTextField() const { return searchTextField_.get(); }

    // --- The table ---
    std::size_t numberOfSectionsInTableView(UITableView* tableView) override;
    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView,
                                               std::size_t section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView* tableView) override;
    std::size_t tableViewSectionForSectionIndexTitleAtIndex(UITableView* tableView,
                                                            const std::string& title,
                                                            std::size_t index) override;
    std::optional<double> tableViewHeightForHeaderInSection(UITableView* tableView,
                                                            std::size_t section) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView,
                                                            std::size_t section) override;
    // A row opens the member's home page.
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;

    // --- The search field ---
    void textFieldDidChange(UITextField* textField);
    bool textFieldShouldClear(UITextField* textField) override;
    bool textFieldShouldReturn(UITextField* textField) override;

protected:
    // Builds the bar titled by `titleKey`, the search strip and the list; gives the bar.
    UINavigationBar* setupFrame(const char* titleKey);
    // The members a search walks, taken on the main thread as it starts.
    virtual Members searchedMembers() const = 0;
    // The name a member is sectioned and found by.
    virtual std::optional<std::string> nameOf(QVGroupMember& member) const = 0;
    // Sections the given members and shows them.
    virtual void dataProcess(const Members& members) = 0;
    // Every member the screen lists, in sections.
    virtual void showAllMembers() = 0;
    // The sections before the letter sections (the member list's owner); the index's letters
    // look past them.
    virtual std::size_t leadingSections() const { return 0; }

    void showSections(std::shared_ptr<const Sections> sections);
    std::shared_ptr<QVGroupMember> memberAt(NSIndexPath indexPath) const;
    // A member row (GroupMemberCell) in list or administrator mode, whose button and changed
    // names reach this screen.
    std::shared_ptr<UITableViewCell> memberRow(UITableView* tableView, NSIndexPath indexPath,
                                               bool editState);
    // The members on show, section by section.
    Members membersOnShow() const;

    std::shared_ptr<QVGroup> group_;
    std::shared_ptr<UITableView> tableView_;

private:
    std::shared_ptr<const Sections> sortMemberArray_ = std::make_shared<const Sections>();
    QVPeopleSearcher<QVGroupMember> searcher_;
    std::shared_ptr<UITextField> searchTextField_;
};

}  // namespace quelto
