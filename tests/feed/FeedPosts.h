#pragma once
// Posts and texts for the feed tests, and the text measurement the cards are laid out by,
// written out here so tests check the cards' sums and cuts against it.

#include <cstdint>
#include <memory>
#include <string>

#include "publishing/QVPublishAtom.h"

namespace quelto::testing {

// A feed on a 320 pt wide screen, and the width of its cards (the table less the cell's margins).
inline constexpr float kFeedTableWidth = 320;
inline constexpr double kFeedCardWidth = 308;

// A blog (or another kind) with `text`, `pictures` server pictures and optionally a voice clip.
std::shared_ptr<QVPublishAtom> feedPost(const std::string& text, int pictures = 0,
                                        bool voice = false,
                                        std::int32_t type = QVPublishAtom::kTypeBlog);
// A vote open for a day, by user 7, with three options (picture options when
// `pictureOptions`) and `pictures` pictures of its own.
std::shared_ptr<QVPublishAtom> feedVote(int pictures = 0, bool pictureOptions = false);
// An activity of user 7 open for enrolment (starts in two days; 3 of 20 joined) with
// `pictures` pictures.
std::shared_ptr<QVPublishAtom> feedActivity(int pictures = 0);
// The post moved inside an activity named `title`.
void putInActivity(QVPublishAtom& post, const std::string& title = "周末爬山");

// The shortest run of Chinese text that wraps to `lines` lines at the text card's text width
// for a card `cardWidth` wide (adding one character to the longest text of `lines - 1` lines).
std::string chineseTextOfLines(int lines, double cardWidth);
// How many lines the text card breaks `text` into in a card `cardWidth` wide.
int linesOf(const std::string& text, double cardWidth);

// The text card's terms by the rich label's fitting size: T, its feed height, and D, its
// detail height, for a card `cardWidth` wide; both 0 without text.
double expectedTextFeedHeight(const std::string& text, double cardWidth, bool lineLimit);
double expectedTextDetailHeight(const std::string& text, double cardWidth);

}  // namespace quelto::testing
