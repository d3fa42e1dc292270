#pragma once
// What each view of the screen shows and what a person calls it, for the terminal's outline.
// What a view says of itself where it was made comes first: its accessibility label (its name),
// its traits (a button, a tick and its state, a lit red point) and a group's name; only where
// it says nothing is the name guessed from what shows: a title, a text, a placeholder, a
// picture's name, or the label on its left on its line. Main thread.
#include <optional>
#include <string>
#include <vector>

#include "ui/CGGeometry.h"

namespace quelto {

class UIBarButtonItem;
class UIButton;
class UILabel;
class UIView;

class OutlineNamer {
public:
    // What a view shows as a label or a picture does, when it is one of them (`kind` "label",
    // "picture", or "button" for a label or a picture that says it acts as one).
    struct Shown {
        const char* kind;
        std::string text;
    };
    static std::optional<Shown> shownAsLabel(const UIView& view);

    // A label's text as a screen reader says it: without the pictures set in it and the white
    // space around it.
    static std::string labelText(const UILabel& label);
    // A button's title (styled or plain) and the name of its picture.
    static std::string buttonText(const UIButton& button);
    static std::string pictureName(const UIButton& button);
    // What a bar button shows: its title, its view's title or picture, its picture's name.
    static std::string barButtonText(const UIBarButtonItem& item);
    // What the line of a button gives as its text: what it says it is, else its title, else the
    // label right before it.
    static std::string buttonName(const UIButton& button);
    // A switch's name: what it says it is, else the label on its left.
    static std::string switchName(const UIView& toggle);
    // A field's name when it shows no hint (none when it does): what it says it is, else the
    // label on its left.
    static std::string fieldName(const UIView& field, const std::string& hint);
    // The hint a text input shows when empty: its placeholder, else a hint label laid inside it.
    static std::string hintInside(const UIView& input);
    // A field's line after its text: what it says it is (when it shows no hint), its
    // placeholder, and whether it has the focus.
    static std::string fieldDetail(const std::string& placeholder, bool focused);
    static std::string fieldDetail(const std::string& hint, const UIView& field, bool focused);

    // A control's or a row's state after its text: its tick's ("ticked", "not ticked",
    // "locked"; a row's from the first tick it shows outside its controls) and "new" while a
    // red point in it is lit.
    static std::string buttonState(const UIView& button);
    static std::string rowState(const UIView& row);
    // Whether the view is a lit red point (which its holder's state lists).
    static bool isLitPoint(const UIView& view);

    // Where a view's text shows, in window coordinates: a label's lines along its alignment
    // (a row's title label spans the row, its text only the start); another's reachable part.
    static CGRect textRectOf(const UIView& view);
    // What names a view that lies over an item, for a person who cannot see it listed: the
    // name of the group it is or belongs to, else the first line the outline gives of what it shows (`listed`),
    // else where it lies.
    static std::string coverName(const UIView& view, const std::string& listed);

    // One dot per character: what a secure field shows.
    static std::string dots(const std::string& text);
    // Texts joined by " | ", and details by a space, leaving out empty ones.
    static std::string joined(const std::vector<std::string>& parts);
    static std::string joinedDetail(const std::string& first, const std::string& second);
};

}  // namespace quelto
