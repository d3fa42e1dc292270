#pragma once
// The pictures of an activity one under another, each 16:9 across the width less 8 pt either
// side with 16 pt between them, showing the default activity picture until its own loads. A
// picture carries the tag 1000 plus its place among the activity's pictures, and a tap on it
// opens the image browser at that picture. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"

namespace quelto {

class QVMediaFile;
class QVPublishAtom;

class ActivityPicturesView : public QVBaseView {
public:
    static constexpr int kFirstTag = 1000;

    // The activity's pictures from `first` on, at `y` across `width`.
    ActivityPicturesView(const std::shared_ptr<QVPublishAtom>& activity, std::size_t first, double y, double width);

    // The height of `count` pictures across `width`.
    static double heightOf(std::size_t count, double width);
    // Asks the image browser for the picture `tag` names, when the activity has it.
    static void browse(const std::shared_ptr<QVPublishAtom>& activity, std::int64_t tag);
};

}  // namespace quelto
