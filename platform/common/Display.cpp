#include "platform/Display.h"

namespace tavri::platform {

bool WholeNumberFit(int width, int height) {
    if (width < kCanvasWidth || height < kCanvasHeight) {
        return false;
    }
    // The fit is limited by whichever side is relatively shorter; that side must divide.
    const bool widthLimits = int64_t(width) * kCanvasHeight <= int64_t(height) * kCanvasWidth;
    return widthLimits ? width % kCanvasWidth == 0 : height % kCanvasHeight == 0;
}

}  // namespace tavri::platform
