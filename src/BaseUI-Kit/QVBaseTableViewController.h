#pragma once
// The base of the paged list screens: a 64 pt bar with a title and a back button (a tap on
// the bar scrolls the list to its top), a plain table under it with pull-to-refresh for the
// first page and load-more for the next, the page cursor, the rule that refreshes a list
// when it appears, and the empty-list placeholder. Subclasses send the two page requests and
// make the cells; the base sends nothing itself.
//
// Load-more is on exactly while the last page read has a `next` address. The refresh handlers
// hold the screen weakly; the table and its components belong to the screen's view. Main
// thread only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVPullToRefresh.h"
#include "BaseUI-Kit/QVViewController.h"
#include "core/NetWorkCore.h"
#include "core/QMSafeMutableArray.h"
#include "core/QVPage.h"
#include "core/QVUtils.h"
#include "foundation/AppContext.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "ui/EmptyDataSetDelegate.h"
#include "ui/EmptyDataSetSource.h"
#include "ui/EmptyDataSetView.h"
#include "ui/LoadMoreView.h"
#include "ui/PullToRefreshView.h"
#include "ui/UIMenuController.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

template <class Item>
class QVBaseTableViewController : public QVViewController,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate,
                                  public EmptyDataSetSource,
                                  public EmptyDataSetDelegate {
public:
    // A list refreshes by itself when it appears after more than this many whole minutes.
    static constexpr std::int64_t kRefreshMinutes = 20;
    static constexpr double kBarHeight = kTitleBarHeight;

    ~QVBaseTableViewController() override { logFunctionAndLine(); }

    void viewDidLoad() override {
        QVViewController::viewDidLoad();
        atomArray = std::make_shared<QMSafeMutableArray<Item>>();
    }

    // The bar with `title`.
    void setupNav(const std::string& title) {
        UINavigationBar* bar = insertTitleBar(title);
        const double side = kBarHeight - 24;
        auto back = QVUtils::insertBackBtn(CGRectMake(10, 24, side, side), bar);
        back->addTarget(this, &QVBaseTableViewController::cancelAction, UIControlEventTouchUpInside);
        QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { navTapAction(); }, bar);
        navigationBar_ = bar;
    }

    // The table, then the refresh components.
    virtual void setupUI() {
        automaticallyAdjustsScrollViewInsets = false;
        const CGSize size = view()->frame().size;
        tableView = QVUtils::insertTBView(CGRectMake(0, kBarHeight, size.width, size.height - kBarHeight),
                                          UITableViewStyle::Plain, view());
        tableView->setDelegate(this);
        tableView->setDataSource(this);
        emptyDataSetView_ = EmptyDataSetView::attach(tableView.get(), this, this);
        tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
        tableView->setShowsVerticalScrollIndicator(false);
        tableView->setBackgroundColor(listGray());
        tableView->setTableFooterView(std::make_shared<UIView>());
        tableView->setTableHeaderView(getHeaderView());
        setupRefreshUI();
    }

    virtual void setupRefreshUI() {
        std::weak_ptr<UIViewController> weak = weak_from_this();
        pullToRefreshView_ = QVPullToRefresh::attach(
            tableView.get(),
            [weak] {
                if (auto self = lockScreen(weak)) {
                    self->updateLastestRefreshTime();
                    self->sendGetFirstPageDataCommand();
                }
            },
            listGray());
        loadMoreView_ = LoadMoreView::attach(tableView.get(), [weak] {
            if (auto self = lockScreen(weak)) {
                self->sendGetNextPageDataCommand();
            }
        });
        enableLoadMoreRefresh(hasNextPage());
    }

    // Leaves every broadcast, then pops the screen.
    void cancelAction() override {
        removeAllBroadcastObservers();
        QVViewController::cancelAction();
    }

    void navTapAction() {
        if (tableView) {
            tableView->setContentOffsetAnimated(CGPointMake(0, 0), true);
        }
    }

    void stopPullRefresh() {
        if (pullToRefreshView_) {
            pullToRefreshView_->stopAnimating();
        }
    }
    void stopLoadMoreRefresh() {
        if (loadMoreView_) {
            loadMoreView_->stopAnimating();
        }
    }
    void enableLoadMoreRefresh(bool enable) {
        if (loadMoreView_) {
            loadMoreView_->setEnabled(enable);
        }
    }

    UITableView* getTableView() const { return tableView.get(); }
    UINavigationBar* navigationBar() const { return navigationBar_; }
    PullToRefreshView* pullToRefreshView() const { return pullToRefreshView_; }
    LoadMoreView* loadMoreView() const { return loadMoreView_; }
    EmptyDataSetView* emptyDataSetView() const { return emptyDataSetView_; }

    virtual std::shared_ptr<UIView> getHeaderView() { return nullptr; }
    virtual void reloadTableView() {
        tableView->setTableHeaderView(getHeaderView());
        tableView->reloadData();
    }

    // The table.
    std::size_t tableViewNumberOfRowsInSection(UITableView* /*tableView*/, std::size_t /*section*/) override {
        return atomArray ? atomArray->count() : 0;
    }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* /*tableView*/,
                                                                    NSIndexPath /*indexPath*/) override {
        return nullptr;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView* /*tableView*/, NSIndexPath /*indexPath*/) override {}
    void scrollViewDidScroll(UIScrollView* /*scrollView*/) override {
        UIMenuController& menu = UIMenuController::sharedMenuController();
        if (menu.isMenuVisible()) {
            menu.setMenuVisible(false, true);
        }
    }

    // The empty-list placeholder.
    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* /*scrollView*/) override {
        return QVUtils::resizeImage(UIImage::imageNamed("nocontain_img"), CGSizeMake(80, 80));
    }
    std::optional<UIColor> backgroundColorForEmptyDataSet(UIScrollView* /*scrollView*/) override { return listGray(); }
    bool emptyDataSetShouldDisplay(UIScrollView* /*scrollView*/) override { return needShowEmptyView; }
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* /*scrollView*/) override {
        return emptyListTitle("");
    }
    // The placeholder's title in the lists' style: 15 pt light grey with a white shadow.
    static NSAttributedString emptyListTitle(const std::string& text) {
        TextAttributes attributes;
        attributes.font = UIFont::systemFontOfSize(15);
        attributes.foregroundColor = UIColor::colorWithRed(0.78, 0.78, 0.80, 1);
        attributes.shadow = NSShadow{UIColor::whiteColor(), CGSizeMake(1, 1), 0};
        return NSAttributedString(text, attributes);
    }
    bool emptyDataSetShouldAllowTouch(UIScrollView* /*scrollView*/) override { return true; }
    bool emptyDataSetShouldAllowScroll(UIScrollView* /*scrollView*/) override { return true; }

    // The page requests of the subclasses.
    virtual void sendGetFirstPageDataCommand() {}
    virtual void sendGetNextPageDataCommand() {}

    void updateLastestRefreshTime() { lastestUpdateTime = AppContext::current().clock().now(); }
    bool isNeedPullToRefresh() const {
        if (!lastestUpdateTime) {
            return true;
        }
        const Date now = AppContext::current().clock().now();
        const auto minutes = std::chrono::duration_cast<std::chrono::seconds>(now - *lastestUpdateTime).count() / 60;
        return minutes > kRefreshMinutes;
    }
    // Refreshes as if pulled when the list was never or too long ago refreshed, or is empty.
    void autoPullToRefresh() {
        if ((isNeedPullToRefresh() || !atomArray || atomArray->count() == 0) && pullToRefreshView_) {
            pullToRefreshView_->triggerRefresh();
        }
    }

    std::shared_ptr<UITableView> tableView;
    std::shared_ptr<QMSafeMutableArray<Item>> atomArray;
    std::int32_t totoalCourseNum = 0;  // the list's total as the server reported it
    std::shared_ptr<QVPage> curPage;   // the cursor of the last page read
    bool needShowEmptyView = false;
    std::optional<Date> lastestUpdateTime;  // when a pull last started

protected:
    // The address of the next page, when the last page read has one. A next page elsewhere
    // than the API ends the list: the token must not go there.
    std::optional<std::string> nextPageURL() const {
        if (!curPage || !curPage->next) {
            return std::nullopt;
        }
        if (!NetWorkCore::isApiURL(*curPage->next)) {
            debugLog("next page outside the API, the list ends here");
            return std::nullopt;
        }
        return curPage->next;
    }

    // What every subclass does with an answer: the first page replaces the list and, when the
    // answer carries a total, the total and the placeholder flag; a next page is appended.
    // Then load-more follows `next`, the spinner stops and the table reloads.
    void didReceiveFirstPage(const std::vector<std::shared_ptr<Item>>& items, std::shared_ptr<QVPage> page,
                             std::optional<std::int64_t> count) {
        atomArray->removeAllObjects();
        appendItems(items);
        curPage = std::move(page);
        if (count) {
            totoalCourseNum = static_cast<std::int32_t>(*count);
            needShowEmptyView = *count == 0;
        }
        enableLoadMoreRefresh(hasNextPage());
        stopPullRefresh();
        reloadTableView();
    }
    void didReceiveNextPage(const std::vector<std::shared_ptr<Item>>& items, std::shared_ptr<QVPage> page) {
        appendItems(items);
        curPage = std::move(page);
        enableLoadMoreRefresh(hasNextPage());
        stopLoadMoreRefresh();
        reloadTableView();
    }

private:
    static constexpr UIColor listGray() { return UIColor::fromRGB(242, 242, 242); }

    static std::shared_ptr<QVBaseTableViewController> lockScreen(const std::weak_ptr<UIViewController>& weak) {
        return std::dynamic_pointer_cast<QVBaseTableViewController>(weak.lock());
    }

    bool hasNextPage() const { return nextPageURL().has_value(); }

    void appendItems(const std::vector<std::shared_ptr<Item>>& items) {
        for (const auto& item : items) {
            atomArray->addObject(item);
        }
    }

    UINavigationBar* navigationBar_ = nullptr;
    PullToRefreshView* pullToRefreshView_ = nullptr;
    LoadMoreView* loadMoreView_ = nullptr;
    EmptyDataSetView* emptyDataSetView_ = nullptr;
};

}  // namespace quelto
