#pragma once
// The chat screens on a signed-in world with its database and a fake server: the Messages tab
// on a main screen of its own in a key window, and helpers to read what its rows show.

#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/ScreenStack.h"
#include "ChatTesting.h"
#include "chat/ChatsViewController.h"
#include "chat/ConversationCell.h"
#include "support/RestTest.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"

namespace quelto::testing {

// What one conversation row shows.
struct RowLook {
    std::string title{};
    std::string preview{};
    bool unread = false;
    bool muted = false;
    friend bool operator==(const RowLook&, const RowLook&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const RowLook& row) {
    return out << "{" << row.title << " | " << row.preview << (row.unread ? " | unread" : "")
               << (row.muted ? " | muted" : "") << "}";
}

class ChatScreensTest : public RestTest {
protected:
    ChatScreensTest() {
        signInWithDatabase(kMe);
        showTab();
    }

    // Builds `tab` into the main screen, as the shell does when the tab is first chosen.
    void showTab() {
        tab->view()->setFrame(main->view()->bounds());
        tab->setParent(main);
        main->view()->addSubview(tab->viewHolder());
        tab->setupView();
        settle();
    }

    // Lets what the chat queue has posted for the screens arrive, and what that posted.
    void settle() {
        for (int round = 0; round < 4; ++round) {
            chats.onChatQueue([] {});
            while (world.loop().pump() > 0) {
            }
        }
    }

    ConversationCell* row(std::size_t index) const {
        return dynamic_cast<ConversationCell*>(tab->tableView()->cellForRowAtIndexPath(NSIndexPath{0, index}));
    }

    std::vector<RowLook> rows() const {
        std::vector<RowLook> looks;
        for (std::size_t i = 0; i < tab->tableView()->numberOfRowsInSection(0); ++i) {
            const ConversationCell* cell = row(i);
            if (!cell) {
                looks.push_back({"<not shown>"});
                continue;
            }
            const auto& preview = cell->messageLable()->attributedText();
            looks.push_back({cell->nicknameLable()->text(), preview ? preview->string() : "",
                             !cell->redPointLable()->isHidden(), !cell->noDisturbImageView()->isHidden()});
        }
        return looks;
    }

    QVChatsManager& chats = QVChatsManager::sharedInstance();
    std::shared_ptr<UIViewController> main = std::make_shared<UIViewController>();
    ScreenStack screens{main};
    std::shared_ptr<ChatsViewController> tab = std::make_shared<ChatsViewController>();
};

}  // namespace quelto::testing
