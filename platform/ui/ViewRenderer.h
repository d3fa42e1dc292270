#pragma once
// Draws a view and everything inside it to pixels, as the screen would show it: frames and
// scroll offsets, clipping, hidden views and alpha, background colours, layer borders and
// rounded corners, gradient and shape layers, pictures in their content modes, and the text of
// labels, buttons, fields and text views. Text is drawn line by line as the text model laid it out (NSStringDrawing), in
// the font the model's widths come from, so drawn text fits the frames that measuring gave.
// Styled text is drawn run by run (font, colour, background, underline). What the platform draws
// itself (ScreenChrome: navigation bars, the progress HUD, page dots) is drawn with its view,
// and a window is drawn as the whole screen: system sheets, the newest alert and the status
// bar lie over it. Views are drawn as they are laid out now: pump the run loop or call
// layoutIfNeeded first. Main thread.

#include <filesystem>
#include <memory>

#include "ui/Bitmap.h"

namespace quelto {

class UIImage;
class UIView;

class ViewRenderer {
public:
    // A picture larger than this is not drawn (a view of a runaway size gives no picture).
    static constexpr long long kMaxPixels = 25'000'000;

    // `view` at its own bounds' size, `scale` pixels per point; empty when too large or empty.
    static Bitmap drawView(const UIView& view, double scale = 2);
    // The same as a picture of the view's size in points; none when nothing could be drawn.
    static std::shared_ptr<UIImage> imageOfView(const UIView& view, double scale = 2);
    // Writes the drawing as a PNG file; false when nothing could be drawn or written.
    static bool drawViewToPNG(const UIView& view, const std::filesystem::path& path,
                              double scale = 2);
};

}  // namespace quelto
