// Small value types shared by the platform layer: points, sizes, rectangles, colours, key codes,
// the button ids that modal boxes and dialogs return, and the thread check.
//
//   TRect rc{0, 0, 1400, 1000};           // left, top, right, bottom (right and bottom exclusive)
//   TColor red = MakeColor(255, 0, 0);    // 0x000000FF: byte order 0x00BBGGRR, as the plot code stores
//   colours
#pragma once

#include <cstdint>

struct TPoint {
    int x = 0;
    int y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const TSize&) const = default;
};

struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(const TPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool operator==(const TRect&) const = default;
};

// A colour as 0x00BBGGRR (red in the low byte).
using TColor = std::uint32_t;

constexpr TColor MakeColor(int r, int g, int b) {
    return (TColor(r) & 0xFFu) | ((TColor(g) & 0xFFu) << 8) | ((TColor(b) & 0xFFu) << 16);
}
constexpr int ColorRed(TColor c) {
    return int(c & 0xFFu);
}
constexpr int ColorGreen(TColor c) {
    return int((c >> 8) & 0xFFu);
}
constexpr int ColorBlue(TColor c) {
    return int((c >> 16) & 0xFFu);
}

// Ids of the standard buttons: results of MessageBox, TDialog::Execute and TInputDialog::Execute.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Key codes passed to TFrameWindow::EvKeyDown and used in accelerator tables.
// Letters and digits are their upper-case ASCII codes ('A'..'Z', '0'..'9').
enum TKeyCode : unsigned {
    kKeyBack = 8,
    kKeyTab = 9,
    kKeyReturn = 13,
    kKeyShift = 16,
    kKeyControl = 17,
    kKeyAlt = 18,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyInsert = 45,
    kKeyDelete = 46,
    kKeyF1 = 112, // F1..F12 are 112..123
    kKeyF12 = 123,
    kKeyPlus = 187,
    kKeyMinus = 189,
};

// Modifier flags of mouse and keyboard events and of accelerator entries.
enum TModifier : unsigned {
    kModNone = 0,
    kModShift = 0x04,
    kModControl = 0x08,
    kModAlt = 0x10,
    kModLButton = 0x01, // mouse events only: button states
    kModRButton = 0x02,
};

// True on the thread that created the user interface (the first thread that used the layer).
bool IsUserInterfaceThread();
