#include "feed/FeedPosts.h"

#include "media/QVMediaFile.h"
#include "ui/AttributedLabel.h"
#include "ui/UIFont.h"

namespace quelto::testing {

namespace {

const UIFont kTextFont = UIFont::systemFontOfSize(15);

CGSize fitted(const std::string& text, double cardWidth, double height, int lines) {
    TextAttributes attributes;
    attributes.font = kTextFont;
    return AttributedLabel::sizeThatFitsAttributedString(NSAttributedString(text, attributes),
                                                         CGSizeMake(cardWidth - 12, height), lines);
}

double wholeHeight(const std::string& text, double cardWidth) {
    return fitted(text, cardWidth, CGFLOAT_MAX, 0).height;
}

}  // namespace

std::shared_ptr<QVPublishAtom> feedPost(const std::string& text, int pictures, bool voice,
                                        std::int32_t type) {
    auto post = std::make_shared<QVPublishAtom>();
    post->id = 9000000001;
    post->type = type;
    if (!text.empty()) {
        post->text_content = text;
    }
    std::vector<std::shared_ptr<QVMediaFile>> media;
    for (int i = 0; i < pictures; ++i) {
        auto picture = std::make_shared<QVMediaFile>();
        picture->id = 100 + i;
        picture->type = "0";
        picture->url = "https://img.example.com/p" + std::to_string(i) + ".jpg";
        picture->image_width = 800;
        picture->image_height = 600;
        media.push_back(picture);
    }
    if (voice) {
        auto clip = std::make_shared<QVMediaFile>();
        clip->id = 200;
        clip->type = "2";
        clip->url = "https://voice.example.com/v.amr";
        clip->duration = 12000;
        media.push_back(clip);
    }
    if (!media.empty()) {
        post->media_files = media;
    }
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
    return static_cast<int>(height / kTextFont.lineHeight() + 0.5);
}

std::string chineseTextOfLines(int lines, double cardWidth) {
    static const std::string kCharacters[] = {"春", "天", "的", "山", "路", "很", "美", "，"};
    std::string text;
    for (std::size_t i = 0; linesOf(text, cardWidth) < lines; ++i) {
        text += kCharacters[i % std::size(kCharacters)];
    }
    return text;
}

double expectedTextFeedHeight(const std::string& text, double cardWidth, bool lineLimit) {
    if (text.empty()) {
        return 0;
    }
    const double limit = (lineLimit ? 3 : 2000) * kTextFont.lineHeight();
    const bool more = wholeHeight(text, cardWidth) > limit;
    return fitted(text, cardWidth, limit, lineLimit ? 3 : 0).height + 12 + (more ? 20 : 0);
}

double expectedTextDetailHeight(const std::string& text, double cardWidth) {
    return text.empty() ? 0 : wholeHeight(text, cardWidth) + 32;
}

}  // namespace quelto::testing
