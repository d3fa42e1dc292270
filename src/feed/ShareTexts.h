#pragma once
// The texts a share hands to its targets: the chat title and description (WeChat and QQ chats,
// the text message) and the titles of WeChat Moments and Qzone, made from the localised
// formats of the kind shared (the app, a group, a vote, an activity, any other post) and its
// fields. The description and the two titles are cut to kMaxLength UTF-16 units when longer,
// keeping whole grapheme clusters (an emoji sequence stays whole or goes); the chat title
// stays whole. Absent fields count as empty. Any thread.

#include <cstddef>
#include <initializer_list>
#include <string>

namespace quelto {

class QVGroup;
class QVPublishAtom;
class QVUser;

class ShareTexts {
public:
    static constexpr std::size_t kMaxLength = 200;

    std::string chatTitle;
    std::string chatDescription;
    std::string timelineTitle;
    std::string qzoneTitle;

    static ShareTexts forApp();
    // `signedInUser` names the sharer when the group knows no alias of theirs.
    static ShareTexts forGroup(const QVGroup& group, const QVUser& signedInUser);
    static ShareTexts forPost(const QVPublishAtom& post);

    // The localised format of `key` with each "%@" replaced by the next of `values` (an empty
    // text when they run out) and "%%" by "%". The values are never read as formats.
    static std::string localizedFormat(const std::string& key, std::initializer_list<std::string> values);

private:
    ShareTexts(std::string chat, std::string description, std::string timeline, std::string qzone);
};

}  // namespace quelto
