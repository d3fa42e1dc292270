#pragma once
// How the publishing program names a post's file on its "accepted" lines, and how its test
// reads a post back: the picture's path, "album:" and the first vote option's album address,
// "blog:" and the first album picture's address of a blog with a voice clip, or "-" for a post
// without any.

#include <string>

#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVVoteOption.h"

namespace quelto::testing {

inline std::string publishingChildFileOf(const QVPublishAtom& atom) {
    if (atom.options && !atom.options->empty()) {
        return "album:" + atom.options->front()->media_files->assetURL.value_or("");
    }
    if (atom.getSingleAudioAtom() && !atom.getMultiImagesAtom().empty()) {
        return "blog:" + atom.getMultiImagesAtom().front()->assetURL.value_or("");
    }
    return atom.media_files && !atom.media_files->empty() ? atom.media_files->front()->localURL.value_or("")
                                                          : "-";
}

}  // namespace quelto::testing
