/*
 * Builds posts in memory for the feed tests and works out the text heights the cards are expected
 * to have. Times are taken from the current AppContext's clock, so a context must be in place
 * before a vote or an activity is built. Line counts, sample texts and expected heights all come
 * from one label measurement at one font. The builders return a new post at each call but with
 * fixed ids, so two posts from the same builder are separate objects that share an id.
 */
#include "feed/FeedPosts.h"

#include <chrono>

#include "foundation/AppContext.h"
#include "core/IOS8601.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVVoteOption.h"
#include "ui/AttributedLabel.h"
#include "ui/UIFont.h"

namespace quelto::testing {

namespace {

// Every measurement here uses this font, and line counts and height limits are multiples of its
// line height.
const UIFont kTextFont = UIFont::systemFontOfSize(15);

// The text gets the card's width less 12 points, so a 308 point card is measured at 296. `height`
// and `lines` both cap the result, and 0 lines means no cap on the count.
CGSize fitted(const std::string& text, double cardWidth, double height, int lines) {
    TextAttributes attributes;
    attributes.font = kTextFont;
    return AttributedLabel::sizeThatFitsAttributedString(NSAttributedString(text, attributes),
                                                         CGSizeMake(cardWidth - 12, height), lines);
}

double wholeHeight(const std::string& text, double cardWidth) {
    return fitted(text, cardWidth, CGFLOAT_MAX, 0).height;
}

// The address is only a filler: a test that downloads the picture must first point `url` at its
// own server.
std::shared_ptr<QVMediaFile> serverPicture(std::int64_t id) {
    auto picture = std::make_shared<QVMediaFile>();
    picture->id = id;
    picture->type = "0";
    picture->url = "https://img.example.com/p" + std::to_string(id) + ".jpg";
    picture->image_width = 800;
    picture->image_height = 600;
    return picture;
}

std::vector<std::shared_ptr<QVMediaFile>> serverPictures(int count) {
    std::vector<std::shared_ptr<QVMediaFile>> pictures;
    // Ids run from 100, which keeps them apart from the voice clip's 200 and the option pictures'
    // 300 and up while a post has at most 100 pictures.
    for (int i = 0; i < count; ++i) {
        pictures.push_back(serverPicture(100 + i));
    }
    return pictures;
}

// Counted from the application's clock rather than the system's, so the offset holds under
// whatever clock the context supplies.
std::string wireTimeFromNow(std::chrono::seconds offset) {
    return IOS8601::toIOS8601String(AppContext::current().clock().now() + offset);
}

std::shared_ptr<QVPublishAtom> postOfAuthor(std::int32_t type, const std::string& title) {
    auto post = std::make_shared<QVPublishAtom>();
    post->id = 9000000002;
    post->type = type;
    post->title = title;
    post->author = std::make_shared<QVUser>();
    post->author->id = 7;
    post->author->nickname = "小林";
    return post;
}

}  // namespace

std::shared_ptr<QVPublishAtom> feedPost(const std::string& text, int pictures, bool voice,
                                        std::int32_t type) {
    auto post = std::make_shared<QVPublishAtom>();
    post->id = 9000000001;
    post->type = type;
    // Without text the field stays unset rather than holding an empty string.
    if (!text.empty()) {
        post->text_content = text;
    }
    std::vector<std::shared_ptr<QVMediaFile>> media = serverPictures(pictures);
    // The clip joins the same list as the pictures and comes after them, so picture indexes are
    // the same with or without a voice.
    if (voice) {
        auto clip = std::make_shared<QVMediaFile>();
        clip->id = 200;
        clip->type = "2";
        clip->url = "https://voice.example.com/v.amr";
        clip->duration = 12000;
        media.push_back(clip);
    }
    // No media leaves the list unset, whereas feedVote and feedActivity store an empty list when
    // asked for 0 pictures.
    if (!media.empty()) {
        post->media_files = media;
    }
    return post;
}

std::shared_ptr<QVPublishAtom> feedVote(int pictures, bool pictureOptions) {
    using namespace std::chrono_literals;
    auto post = postOfAuthor(QVPublishAtom::kTypeVote, "周末去哪儿玩？");
    post->text_content = "大家投票决定这个周末的活动";
    post->vote_type = pictureOptions ? 1 : 0;
    post->end_time = wireTimeFromNow(24h);
    post->voted.set(false);
    const char* names[] = {"爬山", "看电影，然后去吃火锅", "在家睡觉"};
    std::vector<std::shared_ptr<QVVoteOption>> options;
    // The options get ids 11, 12 and 13 and counts 0, 2 and 4, so each can be told apart by
    // either.
    for (std::int64_t i = 0; i < 3; ++i) {
        auto option = std::make_shared<QVVoteOption>();
        option->id = 11 + i;
        option->name = names[i];
        option->count = static_cast<std::int32_t>(2 * i);
        if (pictureOptions) {
            option->media_files = serverPicture(300 + i);
        }
        options.push_back(option);
    }
    post->options = options;
    post->media_files = serverPictures(pictures);
    return post;
}

std::shared_ptr<QVPublishAtom> feedActivity(int pictures) {
    using namespace std::chrono_literals;
    auto post = postOfAuthor(QVPublishAtom::kTypeActivity, "周六一起去香山看红叶");
    post->text_content = "早上八点在东门集合，一起爬到香炉峰，中午在山顶野餐。";
    post->address = "北京市海淀区香山公园东门";
    post->start_time = wireTimeFromNow(48h);
    post->end_time = wireTimeFromNow(72h);
    // Enrolment ends at 24 hours, before the start at 48 and the end at 72.
    post->activityDetails.edit().deadline = wireTimeFromNow(24h);
    post->status.set(0);
    post->joined.set(false);
    post->joined_count.set(3);
    post->max_count = 20;
    post->media_files = serverPictures(pictures);
    return post;
}

void putInActivity(QVPublishAtom& post, const std::string& title) {
    post.parent = std::make_shared<QVPublishAtom>();
    post.parent->id = 77;
    post.parent->type = QVPublishAtom::kTypeActivity;
    post.parent->title = title;
}

int linesOf(const std::string& text, double cardWidth) {
    const double height = wholeHeight(text, cardWidth);
    // Adding 0.5 before the cast rounds to the nearest line, so a height of 2.9 line heights
    // counts as 3 lines instead of being cut to 2.
    return static_cast<int>(height / kTextFont.lineHeight() + 0.5);
}

std::string chineseTextOfLines(int lines, double cardWidth) {
    static const std::string kCharacters[] = {"春", "天", "的", "山", "路", "很", "美", "，"};
    std::string text;
    // Measures again after each added character and stops at the first length that reaches
    // `lines`. The characters repeat after eight, and whole strings are appended because each
    // takes several bytes.
    for (std::size_t i = 0; linesOf(text, cardWidth) < lines; ++i) {
        text += kCharacters[i % std::size(kCharacters)];
    }
    return text;
}

double expectedTextFeedHeight(const std::string& text, double cardWidth, bool lineLimit) {
    if (text.empty()) {
        return 0;
    }
    // Without the line limit the cap is 2000 line heights and the line count is left open.
    const double limit = (lineLimit ? 3 : 2000) * kTextFont.lineHeight();
    // The extra 20 points depend on the whole text being taller than the cap. With the limit on, a
    // five-line text gives its height cut to three lines plus 12 plus 20, and a two-line text its
    // own height plus 12.
    const bool more = wholeHeight(text, cardWidth) > limit;
    return fitted(text, cardWidth, limit, lineLimit ? 3 : 0).height + 12 + (more ? 20 : 0);
}

double expectedTextDetailHeight(const std::string& text, double cardWidth) {
    return text.empty() ? 0 : wholeHeight(text, cardWidth) + 32;
}

}  // namespace quelto::testing
