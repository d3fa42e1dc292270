#pragma once
// How a feed sizes a post's row: the table's width and the row's display options.

namespace quelto {

struct AtomHeightParam {
    // The width of the table (or, handed to a card, of the card), kept in single precision as
    // row heights are.
    float width = 0;
    // Long texts cut to three lines with a view-all button.
    bool lineLimit = true;
    // Activity notices take no room.
    bool hideNotice = false;
    // Activities show the row of friends who joined.
    bool showFriendJoin = false;
};

}  // namespace quelto
