// What the two windows share about how they look.
#pragma once

#include <QFont>

class QWidget;

// The design font, "MS Sans Serif" at `pixelSize` pixels. Linux has no such font and
// fontconfig would pick DejaVu Sans, which is too wide for the designed label widths,
// so Liberation Sans (metric-compatible with Arial) is asked for next.
QFont FormFont(int pixelSize = 11);

// Widens every label under `root` whose text would not fit its designed width, keeping
// its left edge. Fallback fonts run a little wider than the design font; a caption
// that is cut off is worse than one a few pixels longer than designed.
void GrowLabelsToFit(QWidget* root);

// Gives the window's group frames their caption on the frame line, and narrows the
// drop-down button of its combo boxes, as on classic Windows. The design places
// options 16 pixels below a frame's top and gives a combo box 33 pixels in all, which
// the usual Qt styles do not leave room for.
void ApplyClassicControlStyle(QWidget* window);

// Registers the icons compiled into this library. A static library's resources are
// only linked in when something refers to them, so each window calls this first.
void InitFormResources();
