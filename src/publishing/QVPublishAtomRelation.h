#pragma once
// A feed's list as last shown, stored under the feed's key so that it shows at once the next
// time. The refresh time is kept as the local text "yyyy-MM-ddTHH:mm:ss+hhmm".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/JsonFields.h"
#include "foundation/Clock.h"

namespace quelto {

class QVPage;
class QVPublishAtom;

class QVPublishAtomRelation {
public:
    // Required; an empty list is still written, so that an empty page reads back.
    std::optional<std::vector<std::shared_ptr<QVPublishAtom>>> data;
    std::shared_ptr<QVPage> page;
    std::optional<std::int64_t> count;
    std::optional<std::string> lastRefreshDate;

    // None when the stored text is absent or not a time.
    std::optional<Date> getLastRefreshDate() const;
    void setLastRefreshDate(Date date);

    // The page's text with the posts of `postTexts` (each toJsonText of a post, in order) as
    // its list in place of `data`: a long list's posts are written a few at a time beforehand.
    std::string jsonTextWithPosts(const std::vector<std::string>& postTexts) const;

    static const JsonFields<QVPublishAtomRelation>& jsonFields();
};

}  // namespace quelto
