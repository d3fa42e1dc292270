#pragma once
// The app's pull-to-refresh: the platform's pull view with the app's texts for its three
// states and its green text and arrow, over a background of the list's colour. Main thread only.

#include <functional>

#include "ui/UIColor.h"

namespace quelto {

class PullToRefreshView;
class UIScrollView;

class QVPullToRefresh {
public:
    // A new pull view above the content of `scrollView`, which keeps it; `handler` runs when
    // the user pulls (it should hold its owner weakly).
    static PullToRefreshView* attach(UIScrollView* scrollView, std::function<void()> handler,
                                     const UIColor& background);
};

}  // namespace quelto
