// A plot drawn on its own, filling the picture: for the clipboard, where a picture is stretched onto a fixed
// size and a plot that takes only a band of the window would leave the rest of it blank.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/dc.h"

class CWINPlot;

using TOverlayPictures = std::function<std::vector<std::unique_ptr<TPicture>>()>;

// The plot as it is shown (its curves, styles and ranges) drawn on a frame that fills the drawing space
// (y 50 to 950, 7.5 % to 97.5 % of the width), followed by the pictures that pfnOverlays draws with that
// frame's transform. The plot's frame, transform and last picture are as before afterwards. Null when the
// plot has no curves.
std::unique_ptr<TPicture> RenderPlotFilled(CWINPlot& plot, const TOverlayPictures& pfnOverlays = nullptr);
