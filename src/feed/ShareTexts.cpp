/*
 * Builds the four texts of a share from the app, a group or a post. Each factory picks its
 * localised formats, fills them through localizedFormat and hands the results to the private
 * constructor. The length limit is applied there, so a factory passes its texts uncut. Nothing is
 * kept between calls.
 */
#include "feed/ShareTexts.h"

#include <optional>
#include <utility>

#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupMember.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

std::string cutShareText(const std::string& text) {
    return UTF16::prefixOfWholeGraphemes(text, ShareTexts::kMaxLength);
}

// The text, or `fallback` when it is absent or empty.
std::string shareTextOr(const std::optional<std::string>& text, const std::string& fallback) {
    // Unlike value_or, this also replaces a text that is present but empty.
    return text && !text->empty() ? *text : fallback;
}

// The signed-in user's name in the group: their alias there, else their nickname.
std::string sharerNameInGroup(const QVGroup& group, const QVUser& signedInUser) {
    // The membership record can be missing; the alias then counts as absent and the nickname is
    // used, or an empty text when there is no nickname either.
    const std::shared_ptr<QVGroupMember> membership = group.member_info.get();
    return shareTextOr(membership ? membership->alias : std::nullopt, signedInUser.nickname.value_or(""));
}

}  // namespace

// The four parameters share one type, so a swapped pair would still compile: the order is chat,
// description, timeline, qzone. The chat title is the one text moved in uncut.
ShareTexts::ShareTexts(std::string chat, std::string description, std::string timeline, std::string qzone)
    : chatTitle(std::move(chat)),
      chatDescription(cutShareText(description)),
      timelineTitle(cutShareText(timeline)),
      qzoneTitle(cutShareText(qzone)) {}

ShareTexts ShareTexts::forApp() {
    const std::string title = NSLocalizedString("SHARE_APP_TO_WECHAT_TITLE");
    return ShareTexts(title, "", title, title);
}

ShareTexts ShareTexts::forGroup(const QVGroup& group, const QVUser& signedInUser) {
    const std::string name = group.group_name.get().value_or("");
    // The two titles share one format and differ in the second value: the description, or a single
    // space when the group has none, for the timeline, and always an empty text for Qzone.
    return ShareTexts(
        localizedFormat("SHARE_GROUP_TO_WECHAT_TITLE", {sharerNameInGroup(group, signedInUser), name}),
        group.group_description.get().value_or(""),
        localizedFormat("SHARE_GROUP_TO_WECHAT_SESSION_TITLE", {name, shareTextOr(group.group_description.get(), " ")}),
        localizedFormat("SHARE_GROUP_TO_WECHAT_SESSION_TITLE", {name, ""}));
}

ShareTexts ShareTexts::forPost(const QVPublishAtom& post) {
    const std::string title = post.title.value_or("");
    const std::string text = post.text_content.value_or("");
    switch (post.getAtomType()) {
        case QVPublishAtom::kAtomVote: {
            const std::string timeline = localizedFormat("SHARE_VOTE_TO_WECHAT_TIMELINE", {title});
            return ShareTexts(localizedFormat("SHARE_VOTE_TO_WECHAT_SESSION_TITLE", {title}),
                              localizedFormat("SHARE_VOTE_TO_WECHAT_SESSION_DESCRIPTION", {text}), timeline,
                              timeline);
        }
        case QVPublishAtom::kAtomActivity: {
            // A post may come without its author; the format then gets an empty name.
            const std::string author = post.author ? post.author->nickname.value_or("") : "";
            const std::string timeline = localizedFormat("SHARE_ACTIVITY_TO_WECHAT_TIMELINE", {title});
            return ShareTexts(localizedFormat("SHARE_ACTIVITY_TO_WECHAT_SESSION_TITLE", {author, title}),
                              localizedFormat("SHARE_ACTIVITY_TO_WECHAT_SESSION_DESCRIPTION", {text}), timeline,
                              timeline);
        }
        default: {
            // A post without text gets a localised stock line as its titles, while its description
            // format is filled with a single space.
            const std::string timeline = shareTextOr(post.text_content, NSLocalizedString("SHARE_BLOG_TO_WECHAT_TIMELINE"));
            return ShareTexts(NSLocalizedString("SHARE_BLOG_TO_WECHAT_SESSION_TITLE"),
                              localizedFormat("SHARE_BLOG_TO_WECHAT_SESSION_DESCRIPTION", {shareTextOr(post.text_content, " ")}),
                              timeline, timeline);
        }
    }
}

std::string ShareTexts::localizedFormat(const std::string& key, std::initializer_list<std::string> values) {
    const std::string format = NSLocalizedString(key);
    // Walks the values in step with the placeholders. The format "%@: 100%%" with the value "Ann"
    // gives "Ann: 100%". Values go straight to the output and are not scanned again, so a "%@"
    // typed into a post title stays as it is.
    const std::string* value = values.begin();
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A percent sign at the very end has no partner and is copied as plain text; the test also
        // keeps the look-ahead below inside the string.
        if (format[i] != '%' || i + 1 == format.size()) {
            text += format[i];
        } else if (format[i + 1] == '@') {
            text += value != values.end() ? *value++ : std::string();
            ++i;
        } else if (format[i + 1] == '%') {
            text += '%';
            ++i;
        } else {
            // Only the percent sign is copied here; the character after it takes its own turn in
            // the loop, so "%d" comes out unchanged and uses up no value.
            text += format[i];
        }
    }
    return text;
}

}  // namespace quelto
