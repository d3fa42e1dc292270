// The sample service's new blogs, notices, activities and votes.

#include <nlohmann/json.hpp>
#include <utility>

#include "foundation/JsonText.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SamplePosts.h"
#include "sample-service/SampleTimes.h"

namespace quelto {

namespace {

using nlohmann::json;

// create() accepts types 2 and 5 and refuses the rest: activities and votes have required fields
// of their own and are made by createActivity and createVote.
constexpr long long kNewBlogType = 2;
constexpr long long kNewNoticeType = 5;
// Has to stay equal to kNewActivityType: createActivity stores that number and attachParent looks
// for this one, so if they differed no new activity could be a parent.
constexpr long long kParentActivityType = 4;
constexpr std::size_t kMaxNewPostMedia = 10;
constexpr long long kNewVoteType = 3;
constexpr long long kNewActivityType = 4;
constexpr std::size_t kMaxVoteOptions = 20;
// Counted in bytes, not characters: a text of three-byte UTF-8 characters fits 866 of them.
constexpr std::size_t kMaxFieldLength = 2600;

// The body's text at `key`, when it is a text of a sane length.
std::optional<std::string> bodyText(const json& body, const char* key) {
    // `body` must be a JSON object, since value() throws on other kinds; callers test is_object()
    // first. A missing key gives null and so ends as nullopt, the same as a value of the wrong
    // kind.
    const json& value = body.value(key, json());
    if (!value.is_string() || value.get_ref<const std::string&>().size() > kMaxFieldLength) {
        return std::nullopt;
    }
    return value.get<std::string>();
}

// Copies the keys of `body` that hold a value of the kind `keep` wants.
void copyKeys(const json& body, json& post, std::initializer_list<const char*> keys,
              bool (json::*keep)() const noexcept) {
    // A value of another kind is skipped without an error: "allow_invite": "true" is a string, so
    // is_boolean drops it and the post goes without the key. A kept value replaces one the post
    // already has.
    for (const char* key : keys) {
        const json& value = body.value(key, json());
        if ((value.*keep)()) {
            post[key] = value;
        }
    }
}

// The numbers an activity's body may give, and their ranges: the client writes them as decimal
// text ("5", "39.904200"), other clients as JSON numbers.
struct BodyNumber {
    const char* key;
    double low;
    double high;
    // Chooses the reader: integerOf when true, decimalOf when false. There is no fallback from one
    // to the other.
    bool whole;
};
constexpr long long kMostPeople = 100000;
constexpr BodyNumber kActivityNumbers[] = {
    {"max_count", 0, kMostPeople, true},
    {"organization", 0, 1e9, true},
    {"loc_latitude", -90, 90, false},
    {"loc_longitude", -180, 180, false},
};

// Copies the activity's numbers the body gives into the post as JSON numbers; the key of the
// first one given that is no number of its range, else none.
std::optional<std::string> copyActivityNumbers(const json& body, json& post) {
    // A key that is absent or null is passed over, so a default already in `post` survives, such
    // as the max_count of 0 that createActivity puts there.
    for (const BodyNumber& number : kActivityNumbers) {
        const json& given = body.value(number.key, json());
        if (given.is_null()) {
            continue;
        }
        json kept;
        if (const std::optional<long long> whole = sample::integerOf(given); number.whole && whole) {
            kept = *whole;
        } else if (const std::optional<double> decimal = sample::decimalOf(given); !number.whole && decimal) {
            kept = *decimal;
        }
        // `kept` is still null when the reader found no number, and is_number() has to come first
        // because get<double>() throws on null. Both bounds are allowed: a loc_latitude of "90" is
        // stored as a number, while "91" returns "loc_latitude" for the caller's message.
        if (!kept.is_number() || kept.get<double>() < number.low || kept.get<double>() > number.high) {
            return number.key;
        }
        post[number.key] = std::move(kept);
    }
    return std::nullopt;
}

}  // namespace

void SamplePosts::setLikeHandler(ItemHandler handler) { likeHandler_ = std::move(handler); }

// The creating methods call this function while they hold mutex_, so the swap takes the same lock.
void SamplePosts::setUploadCheck(std::function<bool(const std::string& url)> stored) {
    std::lock_guard lock(mutex_);
    isUploaded_ = std::move(stored);
}

// The caller holds mutex_. One bad file rejects the whole list, and nullopt tells the caller to
// refuse the request; null counts as no files and gives an empty array. Ids taken before the bad
// file are not handed back: if the second of three files fails, nextID_ has still moved on by one.
std::optional<json> SamplePosts::uploadedMedia(const json& files) {
    json media = json::array();
    if (files.is_null()) {
        return media;
    }
    if (!files.is_array() || files.size() > kMaxNewPostMedia) {
        return std::nullopt;
    }
    for (const json& file : files) {
        const std::string url = file.is_object() ? sample::text(file.value("url", json())) : "";
        const std::string type = file.is_object() ? sample::text(file.value("type", json())) : "";
        // Until setUploadCheck has supplied a function, every file is refused, and only a request
        // without files gets through. An entry that is not an object has an empty type and fails
        // here too, so the value() calls below are sure to have an object.
        if ((type != "0" && type != "2") || url.empty() || !isUploaded_ || !isUploaded_(url)) {
            return std::nullopt;
        }
        json kept = {{"id", nextID_++}, {"type", type}, {"url", url}};
        changes_.changed({"next_id"});
        // A picture is its own thumbnail: the service sizes it on request.
        if (const std::string thumbnail = sample::text(file.value("thumbnail_url", json())); isUploaded_(thumbnail)) {
            kept["thumbnail_url"] = thumbnail;
        }
        // Optional: a value integerOf can't read is left out rather than refused.
        for (const char* key : {"size", "duration", "image_width", "image_height"}) {
            if (const std::optional<long long> value = sample::integerOf(file.value(key, json()))) {
                kept[key] = *value;
            }
        }
        media.push_back(std::move(kept));
    }
    return media;
}

// Checks that need no shared state come first, then mutex_ is held from the media check to the
// answer. The post is built and tied to its activity before addMade, so a refusal at any step
// leaves no half-made post behind, just unused ids.
void SamplePosts::create(const httplib::Request& request, httplib::Response& response, const json& caller) {
    const json body = parseJsonText(request.body);
    const std::optional<long long> type = body.is_object() ? sample::integerOf(body.value("type", json())) : std::nullopt;
    if (!type || (*type != kNewBlogType && *type != kNewNoticeType)) {
        sample::refuse(response, 400, 400, "a blog (2) or a notice (5) is needed");
        return;
    }
    if (*type == kNewNoticeType && body.value("parent_id", json()).is_null()) {
        sample::refuse(response, 400, 400, "a notice belongs to an activity");
        return;
    }
    // A text_content that is no string counts as empty, which is enough when the post has media.
    const json textValue = body.value("text_content", json());
    const std::string text = textValue.is_string() ? textValue.get<std::string>() : "";
    std::lock_guard lock(mutex_);
    std::optional<json> media = uploadedMedia(body.value("media_files", json()));
    if (!media || (text.empty() && media->empty())) {
        sample::refuse(response, 400, 400, "a text or uploaded media are needed");
        return;
    }
    json post = newPost(*type, text, *media, caller);
    if (body.contains("uuid") && body["uuid"].is_string()) {
        post["uuid"] = body["uuid"];
    }
    // attachParent has already written the refusal when it returns false, so nothing may be
    // answered here.
    if (!attachParent(body, post, caller, *type == kNewNoticeType, response)) {
        return;
    }
    // Posts outside an activity have no to_top at all; inside one it is true for a notice and
    // false for a blog.
    if (post.contains("parent")) {
        post["to_top"] = *type == kNewNoticeType;
    }
    addMade(post);
    sample::answerData(response, seenBy(post, sample::idText(caller)));
}

// Returns true with `post` untouched when the body names no parent. An id that is unreadable,
// unknown or not an activity's is answered with 404, a caller without the right with 403. The
// caller holds mutex_, which also covers the use of the pointer from find.
bool SamplePosts::attachParent(const json& body, json& post, const json& caller, bool authorOnly,
                               httplib::Response& response) {
    const json parentID = body.value("parent_id", json());
    if (parentID.is_null()) {
        return true;
    }
    const std::optional<long long> id = sample::integerOf(parentID);
    const json* parent = id ? find(std::to_string(*id)) : nullptr;
    if (!parent || sample::text((*parent)["type"]) != std::to_string(kParentActivityType)) {
        sample::notFound(response);
        return false;
    }
    const std::string author = sample::idText(caller);
    const bool own = isBy(*parent, author);
    // as_const picks the read-only marksOf; createActivity uses the other overload to write a
    // mark.
    const json& marks = std::as_const(*this).marksOf(author, sample::text((*parent)["id"]));
    const bool member = own || marks.value("joined", false);
    // For a user who joined but is not the author, own is false and member is true: a blog or vote
    // passes, a notice gets 403. The author passes both ways, even without a joined mark.
    if (authorOnly ? !own : !member) {
        sample::refuse(response, 403, 403, "only the activity's author writes notices, its members posts");
        return false;
    }
    post["parent"] = {{"id", (*parent)["id"]}, {"type", kParentActivityType}, {"title", parent->value("title", json())},
                      {"author", (*parent)["author"]}};
    // With a parent the field is present, false if the body leaves it out. A vote without a parent
    // has it only when the body gave a boolean.
    post["allow_joiner"] = body.value("allow_joiner", false) == true;
    return true;
}

// The fields every new post of the service has; its author's marks start empty.
json SamplePosts::newPost(long long type, const std::string& text, json media, const json& author) {
    changes_.changed({"next_id"});
    // The caller holds mutex_. Media are checked first and so take the lower ids: with nextID_ at
    // 7 and two files, the files get 7 and 8 and the post gets 9.
    json post = {{"id", nextID_++},
                 {"type", type},
                 {"author", sample::personOf(author)},
                 {"text_content", text},
                 {"media_files", std::move(media)},
                 {"create_time", sample::nowText()},
                 {"update_time", sample::nowText()},
                 {"comment_count", 0},
                 {"like_count", 0}};
    return post;
}

// Texts and numbers are checked before the lock, so a body refused for them uses up no id. The
// numbers wait in an object of their own because the post doesn't exist until its media have
// passed.
void SamplePosts::createActivity(const httplib::Request& request, httplib::Response& response, const json& caller) {
    const json body = parseJsonText(request.body);
    const std::optional<std::string> title = body.is_object() ? bodyText(body, "title") : std::nullopt;
    const std::optional<std::string> address = title ? bodyText(body, "address") : std::nullopt;
    // The order matters: a body that is not an object leaves `title` empty, which stops the chain
    // before bodyText is called on it.
    if (!title || title->empty() || !address || address->empty() || !bodyText(body, "start_time") ||
        !bodyText(body, "end_time")) {
        sample::refuse(response, 400, 400, "an activity needs a title, an address, a start and an end");
        return;
    }
    // No limit unless the body gives one.
    json numbers = {{"max_count", 0}};
    if (const std::optional<std::string> wrong = copyActivityNumbers(body, numbers)) {
        sample::refuse(response, 400, 400, *wrong + " must be a number within its range");
        return;
    }
    std::lock_guard lock(mutex_);
    const std::optional<json> media = uploadedMedia(body.value("media_files", json()));
    if (!media) {
        sample::refuse(response, 400, 400, "media must be uploaded files");
        return;
    }
    json post = newPost(kNewActivityType, bodyText(body, "text_content").value_or(""), *media, caller);
    copyKeys(body, post,
             {"title", "address", "start_time", "end_time", "deadline", "phone_no", "activity_type", "email"},
             &json::is_string);
    copyKeys(body, post, {"allow_invite", "recommend_friend", "check_applicant"}, &json::is_boolean);
    post.update(numbers);
    // Its author is its first member.
    marksOf(sample::idText(caller), sample::text(post["id"]))["joined"] = true;
    changedMarks(sample::idText(caller), sample::text(post["id"]));
    post["joined_count"] = 1;
    post["users_joined"] = json::array({post["author"]});
    post["status"] = 0;
    addMade(post);
    sample::answerData(response, seenBy(post, sample::idText(caller)));
}

// A vote's options: texts, or uploaded pictures with their captions.
std::optional<json> SamplePosts::voteOptions(const json& options, bool pictures) {
    if (!options.is_array() || options.size() < 2 || options.size() > kMaxVoteOptions) {
        return std::nullopt;
    }
    json kept = json::array();
    for (const json& option : options) {
        if (!option.is_object()) {
            return std::nullopt;
        }
        // The option's id is taken before its content is checked, and a picture's id follows it:
        // from 7 on, the first picture option gets 7 and its file 8.
        json made = {{"id", nextID_++}, {"count", 0}};
        changes_.changed({"next_id"});
        if (pictures) {
            const json& file = option.value("media_files", json());
            // The single file is wrapped in an array so that a missing one is refused:
            // uploadedMedia takes a bare null as "no files", but a null inside the array as a bad
            // file.
            const std::optional<json> media = uploadedMedia(json::array({file}));
            if (!media || media->empty()) {
                return std::nullopt;
            }
            made["media_files"] = (*media)[0];
            // The caption sits on the file, not on the option, and is empty when it is missing,
            // not a string or too long.
            made["media_files"]["description"] = file.is_object() ? bodyText(file, "description").value_or("") : "";
        } else {
            const std::optional<std::string> name = bodyText(option, "name");
            if (!name || name->empty()) {
                return std::nullopt;
            }
            made["name"] = *name;
        }
        kept.push_back(std::move(made));
    }
    return kept;
}

void SamplePosts::createVote(const httplib::Request& request, httplib::Response& response, const json& caller) {
    const json body = parseJsonText(request.body);
    const std::optional<std::string> title = body.is_object() ? bodyText(body, "title") : std::nullopt;
    if (!title || title->empty() || !bodyText(body, "end_time")) {
        sample::refuse(response, 400, 400, "a vote needs a title and a closing time");
        return;
    }
    // Anything but 1, a missing vote_type included, makes a vote with text options, and the post
    // stores the resulting 0 or 1 rather than the body's value.
    const bool pictures = sample::integerOf(body.value("vote_type", json())).value_or(0) == 1;
    std::lock_guard lock(mutex_);
    // Takes ids in the order options, media, post: two text options and one picture starting at 7
    // give 7 and 8, then 9, and the vote itself gets 10.
    const std::optional<json> options = voteOptions(body.value("options", json()), pictures);
    const std::optional<json> media = uploadedMedia(body.value("media_files", json()));
    if (!options || !media) {
        sample::refuse(response, 400, 400, "two to twenty options and uploaded media are needed");
        return;
    }
    json post = newPost(kNewVoteType, bodyText(body, "text_content").value_or(""), *media, caller);
    copyKeys(body, post, {"title", "end_time"}, &json::is_string);
    copyKeys(body, post, {"allow_joiner"}, &json::is_boolean);
    post["vote_type"] = pictures ? 1 : 0;
    post["options"] = *options;
    // Comes after copyKeys so that, under an activity, attachParent's allow_joiner is the one that
    // stays. Passing false lets any member of the activity start a vote, not just its author.
    if (!attachParent(body, post, caller, false, response)) {
        return;
    }
    addMade(post);
    sample::answerData(response, seenBy(post, sample::idText(caller)));
}

}  // namespace quelto
