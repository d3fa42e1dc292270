#pragma once
// The base of every paged list of posts. On opening it shows the list as last stored under the
// feed's relation key (posts, count, cursor, refresh time), then builds the table; it pulls the
// first page by the 20-minute rule, follows each page's `next` on the API's own origin, and
// stores the whole list after every page. Every row is the post cache's shared instance of its
// post, which a fresh copy is merged into (QVPublishAtomManger), so a row follows whatever
// changes the post elsewhere, its detail page included. Rows are the same post by id, or by
// client uuid for posts made here: a post keeps its row, new ones go to the end (or, for a post
// just sent, to the top). Banners of the feed's posts in flight head the table.
//
// Subclasses give the first page's address, the relation key, the kind of post (in viewDidLoad)
// and the rows. Everything runs on the main thread but the reading of a page's answer and the
// measuring of its rows ahead, on a queue of the list's own: answers, broadcasts and the cached
// list reach the screen there, and change the list, its cursor and its count only there. Answers
// and the cached list hold the screen weakly: one that arrives after it went is dropped.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBaseTableViewController.h"
#include "feed/QVFeedListStore.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"

namespace quelto {

class DispatchQueue;
class QVPublishAtomRelation;
class QVPublishFailedNotificationView;

class QVBasePublishTableViewController : public QVBaseTableViewController<QVPublishAtom> {
public:
    static constexpr std::int64_t kPageSize = 8;

    // The kind of post the feed lists: 2 shows, 3 votes, 4 activities.
    std::uint32_t contentElementType = 0;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    UIViewController* getImageBrowerContainViewController() override;
    void cancelAction() override;

    void setupPublishResultNotification();

    // The row tap: a post in flight only says so; an activity opens its page, any other post its
    // detail page.
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    // Whether two entries are the same post: the same server id, or the same client uuid. A
    // post without an id, or without a uuid, matches nothing by it.
    static bool isSamePost(const QVPublishAtom& one, const QVPublishAtom& other);

    void clearAtoms();
    // Replaces the first listed entry of the same post; whether there was one.
    bool checkAtomExistByPublish(const std::shared_ptr<QVPublishAtom>& atom);
    void addAtoms(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms);
    // New posts go to the top, each before the one handed in before it.
    void addAtomsAtFront(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms);
    void deleteAtom(const std::shared_ptr<QVPublishAtom>& atom);

    void preLoadPublishData(const QVPublishAtomRelation& relation);
    virtual void publishSucced(const std::shared_ptr<QVPublishAtom>& atom);
    void publishFailed(const std::shared_ptr<QVPublishAtom>& atom);
    void publishDelete(const std::shared_ptr<QVPublishAtom>& atom);

    // The block hears the stored list (none when missing or unreadable) on the main thread.
    void readRelationTable(const std::string& key,
                           std::function<void(std::shared_ptr<QVPublishAtomRelation>)> block);
    // Stores the list, its count, cursor and refresh time: as it is now when it is short, a
    // long list as it is once its posts' texts are written (QVFeedListStore).
    void syncRelationTable(const std::string& key);

    void reloadTableView() override;
    void clearPublishingHeaderView();
    // One 60 pt banner per post still in flight, stacked from the top; none for a sent post.
    std::shared_ptr<UIView> getPublishingAtomView(
        const std::vector<std::shared_ptr<QVPublishAtom>>& atoms);

    // The paging protocol: the first page replaces the list (a post sent while it was asked for
    // stays on top), later pages merge into it.
    void sendGetFirstPageDataCommand() override;
    void sendGetNextPageDataCommand() override;

protected:
    // The address of the feed's first page, and the key its list is stored under (none for a
    // list that is not stored).
    virtual std::string firstPageURL() const = 0;
    virtual std::string relationKey() const = 0;
    // Whether a post the user just sent goes to the top of this feed: one of its kind.
    virtual bool acceptsSentPost(const QVPublishAtom& atom) const;
    // The refresh rules of an appearance; also run when the table is built while the screen shows.
    virtual void refreshOnAppear();
    // An accepted first page, its count and cursor stored, before the list changes.
    virtual void didAcceptFirstPage() {}
    // An accepted first page has just been merged into the emptied list.
    virtual void didMergeFirstPage() {}
    // The table has just been built.
    virtual void didBuildTable() {}
    // How a row is measured ahead, on the list's own queue, for a page just read that no list
    // holds yet: the cards keep what they measure in the post, and the row's height in its
    // `cellHeight`; the post cache hands both to the post's shared instance, so the table finds
    // them there and the main thread does not lay out thousands of texts. The list takes the
    // page once its rows are measured. None (the default) measures nothing ahead. Made on the
    // main thread as the page is asked for; it must not read the screen.
    virtual std::function<void(QVPublishAtom&)> rowMeasure() const { return {}; }
    // The serial queue of the list's own where its pages' answers are read and their rows
    // measured, one page after another; made at the first use.
    std::shared_ptr<DispatchQueue> pageQueue();

    // The opening: the waiting indicator while the stored list is read, then the list and the
    // table.
    void loadStoredList();

private:
    enum class Page { First, Next };
    // An answer as the list takes it: the posts' shared instances, the count and the cursor.
    struct Answer {
        std::vector<std::shared_ptr<QVPublishAtom>> posts;
        std::optional<std::int64_t> count;
        std::shared_ptr<QVPage> cursor;
    };
    void requestPage(std::string url, Page page);
    // `askedAt`: when the page was asked for (QVPublishAtomManger::stampNow).
    void acceptPage(const QVPublishAtomListResponse& answer, Page page,
                    QVPublishAtomManger::Stamp askedAt);
    // A page failed, or its sign-in ended before the list took it.
    void pageNotTaken(Page page);
    void listPage(const Answer& answer, Page page);
    // A first page's answer, whatever it was, has been dealt with.
    void firstPageAnswered(Page page);
    void stopPageAnimation(Page page);
    void keepPostsSentSinceAsked();
    void showStoredList(const std::shared_ptr<QVPublishAtomRelation>& relation);
    // Each post goes through the post cache, whose instance replaces the listed entry in place
    // or is put at the front or the end (listAtoms, for instances already).
    void mergeAtoms(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms, bool front);
    void listAtoms(const std::vector<std::shared_ptr<QVPublishAtom>>& shared, bool front);
    static std::shared_ptr<QVBasePublishTableViewController> lockFeed(
        const std::weak_ptr<UIViewController>& weak);

    // The posts of this feed sent while a first page was on its way.
    bool firstPageAsked_ = false;
    std::vector<std::shared_ptr<QVPublishAtom>> sentWhileFirstPageAsked_;
    QVFeedListStore listStore_;
    std::shared_ptr<DispatchQueue> pageQueue_;
};

}  // namespace quelto
