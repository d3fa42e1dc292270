#pragma once
// The sheet every picture choice of the editors starts with: the album, the camera and cancel,
// the album and camera buttons in grey. A choice first asks for access (never decided counts
// as allowed, the system asks later); a refusal is told in the toast "Permission_Photo" or
// "Permission_Camera" and opens nothing. Main thread only.

#include <functional>

namespace quelto {

class UIView;

class PictureSourceSheet {
public:
    enum class Source { Album, Camera };

    // The sheet over `view`; `allowed` runs with the source chosen once access is allowed.
    // Cancelling runs nothing.
    static void show(UIView* view, std::function<void(Source source)> allowed);
    // The access question of `source`; `allowed` runs at once when access is allowed.
    static void askAccess(Source source, const std::function<void()>& allowed);
};

}  // namespace quelto
