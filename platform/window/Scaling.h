#pragma once
// Design positions and sizes are pixels for a window font whose text height
// is 13 pixels; where the font is taller or shorter on this screen, every
// position and size scales by the ratio of the two heights.
#include <windows.h>

namespace platform {

inline constexpr int kDesignTextHeight = 13;

class Scaler {
public:
    explicit Scaler(int textHeight = kDesignTextHeight) noexcept
        : textHeight_(textHeight > 0 ? textHeight : kDesignTextHeight) {}
    int operator()(int designPixels) const noexcept { return MulDiv(designPixels, textHeight_, kDesignTextHeight); }
    int TextHeight() const noexcept { return textHeight_; }

private:
    int textHeight_;
};

}  // namespace platform
