#pragma once
// The strip under a people list's bar that holds its search field: a white field 36 pt high at
// x 6, centred in the strip and 12 pt narrower, in the 15-pt system font, with the magnifier
// at its left, the clear button always shown and the return key Done. The screens that search
// a list on the phone (the contact picker, the share-to-chat chooser) share it. Main thread only.

#include <cstddef>
#include <memory>
#include <string>

#include "foundation/NSRange.h"
#include "ui/CGGeometry.h"
#include "ui/UIColor.h"

namespace quelto {

class QVBaseViewController;
class QVBtn;
class UITextField;
class UITextFieldDelegate;
class UIView;

class QVSearchStrip {
public:
    static constexpr double kFieldHeight = 36;

    struct Parts {
        std::shared_ptr<UIView> strip;
        std::shared_ptr<UITextField> field;
    };

    // Adds the strip at `frame` to `parent`; `delegate` is the field's delegate.
    static Parts insert(UIView* parent, CGRect frame, const UIColor& color, const std::string& placeholder,
                        UITextFieldDelegate* delegate);

    // A strip of the server searches: the field 7 pt from the top, then a search button titled
    // `buttonTitle` in white 14 pt on light grey (as wide as its title plus 24), 6 pt apart
    // and from the edges; the clear button shows while editing.
    struct ButtonParts : Parts {
        std::shared_ptr<QVBtn> button;
    };
    static ButtonParts insertWithButton(UIView* parent, CGRect frame, const UIColor& color,
                                        const std::string& placeholder, UITextFieldDelegate* delegate,
                                        const std::string& buttonTitle);
    // While a server search runs: the screen's progress overlay, the strip's button and field
    // hidden under its text; after it, both back and the field enabled again.
    static void showSearching(QVBaseViewController& screen, const ButtonParts& parts, const std::string& text,
                              bool searching);
    // After an edit: a text longer than `limit` UTF-16 units is cut to them, unless an input
    // method is still composing it (the composition is cut once it ends).
    static void cutToLimit(UITextField& field, std::size_t limit);
    // Whether an edit may go in: a deletion, a change with a line break (as a paste does) and
    // an edit of a composition under way always may; otherwise the text after it must stay within `limit` units.
    static bool acceptsEdit(const UITextField& field, NSRange range, const std::string& replacement,
                            std::size_t limit);
};

}  // namespace quelto
