#pragma once
// The message that goes with a request, and its sending. The opener sets one of three:
//
//   user   a friend request through the people manager; addResultHandle hears whether it
//          succeeded and decides what happens to the screen (the screen stays either way)
//   group  an application to join a group that admits members on approval; the screen
//          closes when it went in or the server said why not (gone, joined, applied already)
//   atom   an application to join an activity whose author checks applicants; the screen
//          closes when it was accepted, and the activity then shows the application waiting
//
// `group` wins over `user`, and `user` over `atom`. The message is at most 36 characters,
// starts as the default text followed by the user's own nickname, and is sent as typed.
// Completions reach the screen on the main thread and hold it weakly. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class QVGroup;
class QVPublishAtom;
class QVUser;
class UIButton;
class UILabel;
class UITextField;

class AddFriendRequestViewController : public QVViewController, public UITextFieldDelegate {
public:
    static constexpr std::size_t kMessageMaxLength = 36;
    // The group application's answers that say why it was not taken.
    static constexpr std::int32_t kGroupNotExist = 2050002;
    static constexpr std::int32_t kGroupAlreadyJoined = 2050003;
    static constexpr std::int32_t kGroupAlreadyApplied = 2050004;
    // The activity application's answer for one already made.
    static constexpr std::int32_t kActivityApplyRepeat = 1000004;

    // A friend request to `user` that, once it went out, closes itself (the top of its stack)
    // and then runs `sent`.
    static std::shared_ptr<AddFriendRequestViewController> friendRequest(std::shared_ptr<QVUser> user,
                                                                         std::function<void()> sent = {});

    std::shared_ptr<QVUser> user;
    std::shared_ptr<QVGroup> group;
    std::shared_ptr<QVPublishAtom> atom;
    // Told whether the friend request succeeded (friend requests only).
    std::function<void(bool success)> addResultHandle;

    void viewDidLoad() override;

    // The send button: the request the screen was opened for.
    void saveAction();
    void applyForActivity();

    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;
    bool textFieldShouldClear(UITextField* textField) override;
    bool textFieldShouldReturn(UITextField* textField) override;
    void textFieldDidChange(UITextField* textField);

    UITextField* requestTextField() const { return requestTextField_.get(); }
    UIButton* sendButton() const { return sendButton_.get(); }
    UILabel* tipLable() const { return tipLable_.get(); }

private:
    std::weak_ptr<AddFriendRequestViewController> weakSelf();
    void setupNav();
    void setupUI();
    void sendGroupApplication(const std::string& message);
    void sendFriendRequest(const std::string& message);
    void groupApplicationAnswered(bool success, std::int32_t code);
    void activityApplicationAnswered(bool success, bool repeated);

    std::shared_ptr<UIButton> sendButton_;
    std::shared_ptr<UILabel> tipLable_;
    std::shared_ptr<UITextField> requestTextField_;
};

}  // namespace quelto
