// Device contexts: drawing with pens, brushes and fonts through a mapping from logical to device units.
//
// One drawing interface (TDC) serves every target:
//   TPictureDC  records a TPicture (our metafile): the list of operations, to be played later;
//   TClientDC   draws onto a window's backing image (shown at the next polling point or repaint);
//   TBitmapDC   draws into a TBitmap;
//   the DC handed to TFrameWindow::Paint and to TPrintout::PrintPage.
//
// Recording a plot and playing it into a window panel:
//   TPictureDC rec;
//   rec.SetWindowExt(1400, 1000);                    // the picture's logical space
//   TPen old = rec.SelectPen(TPen(MakeColor(255, 0, 0)));
//   rec.MoveTo(100, 900); rec.LineTo(1300, 100);
//   rec.SelectFont(TFont(16));                       // cell height 16 logical units, roman family
//   rec.SetTextAlign(kAlignCenter | kAlignTop);
//   rec.TextOut(700, 910, "time (h)");
//   rec.SelectPen(old);
//   TPicture pic = rec.Close();
//   ...
//   pic.PlayInto(dc, TRect{0, 0, 700, 500});          // anisotropic: 1400 x 1000 stretched onto the
//   rectangle
//
// Pens, brushes and fonts are values: Select* returns the previously selected one, and selecting it
// again restores the context; nothing needs deleting. Pen width 0 is one device pixel.
// Text is drawn with the font's height in logical units, scaled by the y scale of the mapping
// (glyphs are not stretched by an anisotropic mapping; positions are).
#pragma once

#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

class TWindow;
class TFrameWindow;
class TPicture;

// ----- drawing objects -----

enum class TPenStyle { Solid, Dash, Dot, Null };

struct TPen {
    TPenStyle style = TPenStyle::Solid;
    int nWidth = 0; // logical units; 0 = one device pixel
    TColor color = 0;

    TPen() = default;
    explicit TPen(TColor c, int width = 0, TPenStyle s = TPenStyle::Solid)
        : style(s), nWidth(width), color(c) {}
    static TPen Null() { return TPen(0, 0, TPenStyle::Null); }
    static TPen Black() { return TPen(MakeColor(0, 0, 0)); }
    static TPen White() { return TPen(MakeColor(255, 255, 255)); }
    bool operator==(const TPen&) const = default;
};

struct TBrush {
    bool bNull = false; // hollow brush: shapes are not filled
    TColor color = MakeColor(255, 255, 255);

    TBrush() = default;
    explicit TBrush(TColor c) : bNull(false), color(c) {}
    static TBrush Null() {
        TBrush b;
        b.bNull = true;
        return b;
    }
    static TBrush White() { return TBrush(MakeColor(255, 255, 255)); }
    static TBrush Black() { return TBrush(MakeColor(0, 0, 0)); }
    bool operator==(const TBrush&) const = default;
};

enum class TFontFamily { Roman, Swiss, Modern, Default };

struct TFont {
    int nHeight = 16;    // cell height in logical units
    int nEscapement = 0; // angle of the text line in tenths of degrees, counter-clockwise (900: reads upward)
    int nWeight = 400;   // 400 normal, 700 bold, 900 heavy
    bool bItalic = false;
    TFontFamily family = TFontFamily::Roman;
    std::string sFace; // face name; empty: the system's choice for the family

    TFont() = default;
    explicit TFont(int height, int escapement = 0, int weight = 400, TFontFamily fam = TFontFamily::Roman)
        : nHeight(height), nEscapement(escapement), nWeight(weight), family(fam) {}
    bool operator==(const TFont&) const = default;
};

// Text alignment: one horizontal and one vertical flag, optionally kAlignUpdateCP
// (text starts at the current position and moves it).
enum TTextAlign : unsigned {
    kAlignLeft = 0x0,
    kAlignRight = 0x2,
    kAlignCenter = 0x6,
    kAlignTop = 0x0,
    kAlignBottom = 0x8,
    kAlignBaseline = 0x18,
    kAlignUpdateCP = 0x1,
};

enum class TMapMode {
    Text,        // one logical unit is one device pixel (origins still apply)
    Anisotropic, // window extent mapped onto viewport extent, x and y scaled independently
    Isotropic,   // as anisotropic, with one common scale (the smaller) so shapes keep their aspect
};

enum class TBkMode { Transparent, Opaque };

// ----- bitmaps -----

// A 32-bit image in memory, row by row from the top left. Pixel() reads 0x00RRGGBB; the storage
// behind Data() keeps 0xFF in the top byte.
class TBitmap {
  public:
    TBitmap() = default;
    TBitmap(int width, int height, std::uint32_t fill = 0x00FFFFFF);
    int Width() const { return nWidth; }
    int Height() const { return nHeight; }
    bool IsEmpty() const { return nWidth <= 0 || nHeight <= 0; }
    std::uint32_t Pixel(int x, int y) const;        // 0x00RRGGBB; 0 outside
    void SetPixel(int x, int y, std::uint32_t rgb); // ignored outside
    TColor PixelColor(int x, int y) const;          // the pixel as TColor (0x00BBGGRR)
    std::uint32_t* Data() { return vPixels.data(); }
    const std::uint32_t* Data() const { return vPixels.data(); }
    bool SavePng(const std::string& path) const;
    static TBitmap LoadPng(const std::string& path); // empty on failure

  private:
    int nWidth = 0;
    int nHeight = 0;
    std::vector<std::uint32_t> vPixels;
};

// ----- recorded operations -----

enum class TDrawOpKind {
    SelectPen,
    SelectBrush,
    SelectFont,
    SetTextColor,
    SetBkColor,
    SetBkMode,
    SetTextAlign,
    SetMapMode,
    SetWindowExt,
    SetViewportExt,
    SetWindowOrg,
    SetViewportOrg,
    SetClipRect,
    ClearClip,
    MoveTo,
    LineTo,
    Polyline,
    Rectangle,
    FillRect,
    Ellipse,
    SetPixel,
    TextOut,        // a, b: position; sText
    TextOutClipped, // a, b: position; rect: clip rectangle; sText
    DrawBitmap,     // rect: destination rectangle (logical); bitmap
};

// One recorded drawing operation. Only the fields of its kind are meaningful.
struct TDrawOp {
    TDrawOpKind kind = TDrawOpKind::MoveTo;
    int a = 0, b = 0; // point, extent or origin; mode/align/colour values as ints
    TRect rect;       // rectangles, ellipses, clip rectangles
    TColor color = 0; // text, background and pixel colours
    TPen pen;
    TBrush brush;
    TFont font;
    std::string sText;
    std::vector<TPoint> points; // polyline
    std::shared_ptr<const TBitmap> pBitmap;
};

// ----- the device context -----

class TDC {
  public:
    TDC(const TDC&) = delete;
    TDC& operator=(const TDC&) = delete;
    virtual ~TDC();

    // Objects and settings; each returns the previous value.
    TPen SelectPen(const TPen& pen);
    TBrush SelectBrush(const TBrush& brush);
    TFont SelectFont(const TFont& font);
    TColor SetTextColor(TColor c);
    TColor SetBkColor(TColor c);
    TBkMode SetBkMode(TBkMode mode);
    unsigned SetTextAlign(unsigned fAlign); // TTextAlign bits
    const TPen& GetPen() const;
    const TBrush& GetBrush() const;
    const TFont& GetFont() const;
    unsigned GetTextAlign() const;

    // Mapping from logical to device units.
    TMapMode SetMapMode(TMapMode mode);
    TSize SetWindowExt(int cx, int cy);
    TSize SetViewportExt(int cx, int cy);
    TPoint SetWindowOrg(int x, int y);
    TPoint SetViewportOrg(int x, int y);
    TMapMode GetMapMode() const;
    TSize GetWindowExt() const;
    TSize GetViewportExt() const;
    TPoint LPtoDP(const TPoint& p) const;
    TPoint DPtoLP(const TPoint& p) const;

    // Clipping (logical rectangle); nothing outside it is drawn until ClearClip.
    void SetClipRect(const TRect& rc);
    void ClearClip();

    // Lines with the selected pen. MoveTo/LineTo use and move the current position.
    // Consecutive LineTo calls with a solid one-pixel pen are held and drawn (or recorded) as one polyline,
    // followed by a MoveTo to its end, when any other operation comes, the picture closes or the context
    // ends; a single segment stays one LineTo. A MoveTo is held as well: a later MoveTo replaces it, and
    // rectangles, ellipses and pixels (which ignore the position) pass it; anything else sends it first.
    // FlushLines sends what is held at once. A window's client context draws every line at once (what it
    // draws shows at the next polling point).
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    TPoint GetCurrentPosition() const;
    void Polyline(const std::vector<TPoint>& points); // does not use or move the current position
    void FlushLines();

    // Shapes: outlined with the pen, filled with the brush (a null pen or brush leaves that part out).
    // Corners are given in either order.
    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom); // the ellipse inscribed in the rectangle
    void FillRect(const TRect& rc, const TBrush& brush);    // fill only, no outline; pen and brush unchanged
    void SetPixel(int x, int y, TColor c);

    // Text with the selected font, text colour, background mode and alignment.
    void TextOut(int x, int y, const std::string& text);
    void TextOutClipped(int x, int y, const TRect& clip, const std::string& text); // clipped to clip
    TSize GetTextExtent(const std::string& text) const; // logical width and cell height of the text

    // Bitmaps: drawn into the logical destination rectangle (stretched when sizes differ).
    void DrawBitmap(const TBitmap& bitmap, const TRect& dest);
    void DrawBitmap(const TBitmap& bitmap, int x,
                    int y); // one bitmap pixel per device pixel at logical (x, y)
    // Copies a device rectangle of a raster target (window, bitmap); empty for pictures and printers.
    virtual TBitmap CopyDeviceArea(const TRect& deviceRect) const;

    // Plays a picture under the current mapping (the picture's own mapping settings apply while it
    // plays; pen, brush, font, colours, alignment and mapping are restored afterwards).
    void PlayPicture(const TPicture& picture);

    // Applies one recorded operation (used by TPicture::Play).
    void Apply(const TDrawOp& op);

    // Device size in pixels (window client area, bitmap, printer page); zero for pictures.
    virtual TSize GetDeviceSize() const;

    class CDevice; // the target behind the context (defined inside the layer)

  protected:
    explicit TDC(std::unique_ptr<CDevice> device);
    CDevice* Device() const { return pDevice.get(); }
    bool bHoldLines = true; // LineTo runs become one polyline

  private:
    friend class TPicture;
    struct CState;
    void Execute(const TDrawOp& op); // applies one operation to the state and the device
    std::unique_ptr<CDevice> pDevice;
    std::unique_ptr<CState> pState;
    bool bPlaying = false;
    std::vector<TPoint> vHeldLine; // the current position, then the end of each held LineTo
};

// Records into a new picture. Close() hands the picture over; the context records nothing afterwards.
class TPictureDC : public TDC {
  public:
    TPictureDC();
    ~TPictureDC() override;
    TPicture Close();
    // Room for n more operations (a plot of a million symbols records that many).
    void Reserve(std::size_t n);
    // Records into the storage of old, which is left empty: a picture recorded again in its place reuses
    // memory already touched instead of new pages.
    void ReuseStorage(TPicture& old);
};

// Draws onto the backing image of a window (the main window's client area, in pixels until a
// mapping is set). The image is shown at the next polling point or repaint. Created on a worker
// thread, the context sends its operations to the user-interface thread, which draws them in
// arrival order.
class TClientDC : public TDC {
  public:
    explicit TClientDC(TWindow& window); // (not owned)
    ~TClientDC() override;
    TSize GetDeviceSize() const override;
    TBitmap CopyDeviceArea(const TRect& deviceRect) const override;

  private:
    TWindow* pWindow = nullptr; // (not owned)
};

// Draws into a bitmap (not owned; must outlive the context).
class TBitmapDC : public TDC {
  public:
    explicit TBitmapDC(TBitmap& bitmap);
    ~TBitmapDC() override;
    TSize GetDeviceSize() const override;
    TBitmap CopyDeviceArea(const TRect& deviceRect) const override;
};

// ----- the recorded picture -----

class TPicture {
  public:
    TPicture() = default;
    TPicture(const TPicture& other) : vOps(other.vOps), nSerial(other.nSerial.load()) {}
    TPicture(TPicture&& other) noexcept : vOps(std::move(other.vOps)), nSerial(other.nSerial.exchange(0)) {}
    TPicture& operator=(const TPicture& other) {
        vOps = other.vOps;
        nSerial = other.nSerial.load();
        return *this;
    }
    TPicture& operator=(TPicture&& other) noexcept {
        vOps = std::move(other.vOps);
        nSerial = other.nSerial.exchange(0);
        return *this;
    }

    bool IsEmpty() const { return vOps.empty(); }
    const std::vector<TDrawOp>& Ops() const { return vOps; }
    // The window extent the picture recorded (1400 x 1000 for plots); zero when it set none.
    TSize GetWindowExt() const;

    // Plays under the context's current mapping (see TDC::PlayPicture).
    void Play(TDC& dc) const;
    // Plays stretched onto target, a rectangle in dc's current logical units (device pixels under the
    // default mapping): the picture's window extent is mapped anisotropically onto it; the context's
    // mapping and objects are restored afterwards.
    void PlayInto(TDC& dc, const TRect& target) const;

    // Renders at a size in pixels onto a white background.
    TBitmap ToBitmap(int width, int height) const;
    bool SavePng(const std::string& path, int width, int height) const;
    std::string ToSvg(int width, int height) const;
    bool SaveSvg(const std::string& path, int width, int height) const;

    // Inspection for tests: the texts drawn, in order, and the count of operations of one kind.
    std::vector<std::string> Texts() const;
    int Count(TDrawOpKind kind) const;

    void Append(const TDrawOp& op) {
        vOps.push_back(op);
        nSerial.store(0, std::memory_order_relaxed);
    }
    void Reserve(std::size_t n) { vOps.reserve(vOps.size() + n); }
    // Takes other's storage (other is left empty); the operations of this picture stay.
    void ReuseStorage(TPicture& other) {
        std::vector<TDrawOp> storage = std::move(other.vOps);
        other.vOps.clear();
        other.nSerial.store(0, std::memory_order_relaxed);
        storage.clear();
        storage.insert(storage.end(), std::make_move_iterator(vOps.begin()),
                       std::make_move_iterator(vOps.end()));
        vOps = std::move(storage);
        nSerial.store(0, std::memory_order_relaxed);
    }
    // A number for the present operations, unique in the process (copies share it; a change gets a new one).
    std::uint64_t Serial() const;

  private:
    std::vector<TDrawOp> vOps;
    mutable std::atomic<std::uint64_t> nSerial{0}; // 0: none given yet
};
