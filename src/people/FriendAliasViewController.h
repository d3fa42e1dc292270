#pragma once
// The alias editor: the user gives a friend a private name, shown wherever the friend's name is
// shown and deciding the friend's letter in the friend list. An alias with a Chinese character
// takes at most 12 characters, any other at most 20, counted without the white space around it;
// an empty alias removes it. The alias is saved on the server, and only once the server took it
// does the shared friend record change (and the friend list re-section); a refused save leaves
// the record and the editor as they were, with the typed text, so the user can retry.
// Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class QVFriend;
class UIButton;
class UITextField;

class FriendAliasViewController : public QVViewController, public UITextFieldDelegate {
public:
    static constexpr std::size_t kChineseAliasMaxLength = 12;
    static constexpr std::size_t kAliasMaxLength = 20;

    // The people manager's record of the friend, changed in place once saved.
    std::shared_ptr<QVFriend> friendInfo;
    // Told YES once the alias was saved.
    std::function<void(bool saved)> resultHandle;

    void viewDidLoad() override;
    void saveAction();

    // The longest alias, in UTF-16 units of the trimmed text, that `text`'s kind allows.
    static std::size_t aliasLimit(const std::string& text);
    // Whether `text` would save nothing: the current alias again, or only white space.
    static bool isUnchanged(const std::string& text, const std::string& alias);
    // Whether an edit of `field` may go in: it may not make the trimmed text longer than the limit
    // of the text before it; a deletion, an input method's composition (cut once it ends) and a
    // change with a line break always may.
    static bool acceptsEdit(const UITextField& field, NSRange range, const std::string& replacement);

    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;
    bool textFieldShouldReturn(UITextField* textField) override;
    void textFieldDidChange(UITextField* textField);

    UITextField* aliasTextField() const { return aliasTextField_.get(); }
    UIButton* saveBtn() const { return saveBtn_.get(); }

private:
    std::weak_ptr<FriendAliasViewController> weakSelf();
    void setupNav();
    void setupUI();
    void updateSaveButton();
    void saveFinished(bool saved);

    std::shared_ptr<UITextField> aliasTextField_;
    std::shared_ptr<UIButton> saveBtn_;
};

}  // namespace quelto
