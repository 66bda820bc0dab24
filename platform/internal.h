// Internals of the platform layer, shared by its sources only (includes Qt; never include it
// from outside platform/).
#pragma once

#include <QImage>
#include <QLine>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/dc.h"
#include "platform/dialogs.h"
#include "platform/script.h"
#include "platform/types.h"
#include "platform/window.h"

class QWidget;
class QPaintDevice;
class QPainter;
class QFont;
class QDialog;

// ----- Qt start-up -----

// Creates the QApplication on first use (the offscreen platform when no display is configured and the
// scripted mode is on). Returns false when no QApplication could be made.
bool EnsureQt();
QString ToQt(const std::string& s);
std::string FromQt(const QString& s);

// ----- device contexts -----

struct TDC::CState {
    TPen pen;
    TBrush brush = TBrush::White();
    TFont font = TFont(16, 0, 400, TFontFamily::Swiss);
    TColor textColor = 0;
    TColor bkColor = MakeColor(255, 255, 255);
    TBkMode bkMode = TBkMode::Opaque;
    unsigned fAlign = kAlignLeft | kAlignTop;
    TMapMode mapMode = TMapMode::Text;
    TSize windowExt{1, 1};
    TSize viewportExt{1, 1};
    TPoint windowOrg;
    TPoint viewportOrg;
    bool bClip = false;
    TRect clip;
    TPoint pos;
    // A MoveTo not passed on yet: it goes out before the next operation that could depend on the position
    // (symbols drawn point by point move there and back around every shape).
    bool bMovePending = false;
    // Affine transform applied after the mapping (set while a picture plays into a rectangle):
    // device = outer * mapped.
    double fOuterSx = 1, fOuterSy = 1, fOuterDx = 0, fOuterDy = 0;
    bool bPlayback = false; // the operation comes from a picture being played

    // The mapping as one affine step, for operations that map many points.
    struct TDeviceMap {
        double sx, sy, wox, woy, vox, voy, osx, osy, odx, ody;
        void Apply(double x, double y, double& dx, double& dy) const {
            dx = ((x - wox) * sx + vox) * osx + odx;
            dy = ((y - woy) * sy + voy) * osy + ody;
        }
    };
    TDeviceMap DeviceMap() const {
        double sx = 1, sy = 1;
        MappingScale(sx, sy);
        return TDeviceMap{sx,          sy,          double(windowOrg.x), double(windowOrg.y),
                          double(viewportOrg.x), double(viewportOrg.y), fOuterSx, fOuterSy, fOuterDx, fOuterDy};
    }
    // Logical to device coordinates in double precision.
    void Map(double x, double y, double& dx, double& dy) const { DeviceMap().Apply(x, y, dx, dy); }
    // Device units per logical unit, with signs.
    void Scale(double& sx, double& sy) const {
        MappingScale(sx, sy);
        sx *= fOuterSx;
        sy *= fOuterSy;
    }
    void Unmap(double dx, double dy, double& x, double& y) const;

  private:
    // The map mode's scale alone, before the outer transform.
    void MappingScale(double& sx, double& sy) const {
        if (mapMode == TMapMode::Text) return;
        double wx = windowExt.cx ? windowExt.cx : 1, wy = windowExt.cy ? windowExt.cy : 1;
        sx = double(viewportExt.cx) / wx;
        sy = double(viewportExt.cy) / wy;
        if (mapMode == TMapMode::Isotropic) {
            double s = std::min(std::fabs(sx), std::fabs(sy));
            sx = sx < 0 ? -s : s;
            sy = sy < 0 ? -s : s;
        }
    }
};

// Rounds half away from zero, as std::lround, without the library call (device coordinates by the million).
inline int RoundToInt(double v) {
    if (!(v > -2147483648.0 && v < 2147483647.0)) return int(std::lround(v));
    const int t = int(v); // towards zero; v - t is exact
    const double f = v - t;
    return t + int(f >= 0.5) - int(f <= -0.5); // without branches: the halves come at random
}

class TDC::CDevice {
  public:
    using State = TDC::CState;
    virtual ~CDevice() = default;
    // Every operation after the context has applied it to its state.
    virtual void Execute(const TDrawOp& op, const State& state) = 0;
    virtual TSize DeviceSize() const { return {}; }
    virtual TBitmap CopyArea(const TRect& rc) const { return {}; }
    // A picture's playing onto its context: operations whose skip flag is set are left out, visit sees each one
    // first with the state before it.
    using Visit = std::function<void(std::size_t, const State&)>;
    using Player = std::function<void(const std::vector<bool>* skip, const Visit* visit)>;
    // May produce what playing would (the picture's operations from state) by other means, then true;
    // false when the caller must play.
    virtual bool PlayCached(const TPicture&, const State&, const Player&) { return false; }
};

// Draws operations with a QPainter on a paint device (image, printer, SVG generator).
class CRasterDevice : public TDC::CDevice {
  public:
    // device (not owned) must outlive this object. window (not owned) names the window drawn on for
    // the transcript's "text" records; null for other targets.
    CRasterDevice(QPaintDevice* device, QImage* image, TWindow* window);
    ~CRasterDevice() override;
    void Execute(const TDrawOp& op, const State& state) override;
    TSize DeviceSize() const override;
    TBitmap CopyArea(const TRect& rc) const override;
    // Large pictures played again onto the same pixels in the same state come from a cache of their result.
    bool PlayCached(const TPicture& picture, const State& state, const Player& play) override;
    void End(); // ends painting (before the device goes away)

  private:
    void AddBounds(const TDrawOp& op, const State& s); // while recording the area a picture draws on
    bool bTrackBounds = false;
    QRect trackedBounds;                      // device pixels the operations may have changed
    std::vector<TScriptRecord>* pTrackedTexts = nullptr; // transcript records made meanwhile
    std::vector<std::uint32_t*> vTextPixels; // meanwhile: pixels texts blended into before the picture drew there
    bool bExclude = false; // nothing is drawn inside excluded (pixels already final)
    QRect excluded;
    void ApplyClip(const State& s);
    static QRect ClipRect(const State& s); // the state's clip rectangle in device pixels
    void UsePen(const State& s);          // the state's pen at its scale
    void UseBrush(bool bNull, TColor c);  // a solid brush, or none
    void DrawText(const TDrawOp& op, const State& s, int x, int y, bool bClipped);
    void DrawPolyline(const TDrawOp& op, const State& s);
    // Where one-pixel solid lines may be set straight into the image's pixels (bits null: through the painter).
    struct CSegmentTarget {
        uchar* bits = nullptr;
        qsizetype stride = 0;
        int left = 0, top = 0, right = -1, bottom = -1; // the pixels inside the image and clip
        std::uint32_t rgb = 0;
    };
    CSegmentTarget SegmentTarget(const State& s); // after ApplyClip and UsePen
    const QRect& DrawableArea(); // image and clip, kept while the clip stays
    void DrawSegment(const CSegmentTarget& target, const QLine& line);
    // A small ellipse with a one-pixel pen, copied from the pixels Qt drew for the same size and colours
    // once (data symbols come by the million); false when it must be drawn by the painter.
    bool StampEllipse(const State& s, int x1, int y1, int w, int h);
    struct CStamp {
        bool bUsable = false;
        std::vector<QPoint> vPoints;     // the painted pixels from the rectangle's top left
        std::vector<std::uint32_t> vRgb; // their colours (0xAARRGGBB, opaque)
        QRect bounds;                    // of vPoints
    };
    CStamp MakeStamp(const State& s, int w, int h);
    using TStampKey = std::tuple<int, int, bool, TColor, bool, TColor>; // size, pen, brush
    std::map<TStampKey, CStamp> stamps;
    const CStamp* pLastStamp = nullptr; // the last one used (symbols come curve by curve) and its key
    TStampKey lastStampKey;
    bool bStampTarget = false; // the device is an image that stamps may write into
    uchar* pBits = nullptr;    // its pixels, rows and size while painting
    qsizetype nStride = 0;
    QRect imageRect;
    // Whether drawing may go straight into the pixels (not while someone shares the image).
    bool DirectPixels() const { return bStampTarget && pImage->constBits() == pBits && pImage->isDetached(); }
    // What the painter holds, so that an unchanged pen, brush or clip is not set again for every operation.
    bool bPenKnown = false;
    TPen knownPen;
    double fKnownPenScale = 0;
    bool bBrushKnown = false;
    bool bKnownBrushNull = false;
    TColor knownBrushColor = 0;
    bool bClipKnown = false;
    bool bKnownClip = false;
    QRect knownClip;
    bool bAreaKnown = false; // drawableArea is the image and the clip known
    QRect drawableArea;
    QPaintDevice* pDevice;
    QImage* pImage; // the same device as an image, or null
    TWindow* pWindow;
    std::unique_ptr<QPainter> pPainter;
};

// A TDC over any device (used inside the layer for paint, printer and worker-drawing contexts).
class CDeviceDC : public TDC {
  public:
    explicit CDeviceDC(std::unique_ptr<TDC::CDevice> device) : TDC(std::move(device)) {}
    TSize GetDeviceSize() const override;
    TBitmap CopyDeviceArea(const TRect& rc) const override;
};

// The font for a state, at the device size the mapping gives.
QFont MakeQtFont(const TFont& font, double fPixelCellHeight);
// Logical text extent of a font (cell height in logical units).
TSize MeasureText(const TFont& font, const std::string& text);

// Clears the upper halves of the wide vector registers that Qt's code may leave in use, which would slow
// the program's arithmetic that follows on this thread; a no-op where the processor has none.
void LeaveVectorStateClean();
// Keeps the memory the program frees for its next allocations instead of handing it back to the system: a
// fit allocates and frees the same large arrays at every evaluation, and memory the system hands out anew is
// cleared page by page on first touch (about 4 % of a 4-worker fit on a virtual machine). Once per process.
void KeepFreedMemory();
// A modal dialog's exec, the vector state left clean for the code that follows.
int ExecModal(QDialog& dialog);

QImage BitmapToImage(const TBitmap& bitmap); // deep copy

// File-dialog patterns ("*.IP*;*.RA*") as Qt's space-separated patterns matching letters in either case.
QString CaseInsensitivePatterns(const std::string& patterns);
TBitmap ImageToBitmap(const QImage& image);

// ----- windows -----

// Backing image and widgets of a frame window.
QWidget* WidgetOf(TWindow* window); // the Qt widget of a frame window or dialog; null when none
// Image and its guard for drawing on the window (client DC).
QImage* BackingImageOf(TFrameWindow& window);
void ScheduleRepaint(TFrameWindow& window);
TFrameWindow* AsFrame(TWindow* window);

// True while a polling pass runs (Paint is not called, timers are dropped).
extern bool gInPollPass;

// ----- worker requests -----

// Queues drawing operations of a worker-thread client DC (id identifies the context) as one request;
// bRelease: the context ended after them.
void PostWorkerDraw(TFrameWindow* window, unsigned long long nDcId, std::vector<TDrawOp>&& ops, bool bRelease);
// Forgets the drawing of workers queued for window, which is going away (user-interface thread).
void DropWorkerDrawing(TFrameWindow* window);
// Queues a box from a worker and waits for its answer.
int PostWorkerBox(TWindow* owner, const std::string& text, const std::string& caption, TBoxButtons buttons,
                  TBoxIcon icon);

// ----- scripted mode internals -----

enum class TAnswerKind { Box, Input, OpenFiles, SaveFile, FileCancel, Dialog, Print, TextEditor };

struct TAnswer {
    TAnswerKind kind = TAnswerKind::Box;
    std::string sCaption; // box caption
    std::string sText;    // box text part, input text, save path, editor text
    std::vector<std::string> paths;
    std::map<int, std::string> fields;
    int nDialogId = 0;
    int nButton = kIdOk;
    bool bCancel = false;
    std::string Describe() const;
};

enum class TScriptEventKind { Command, Key, Drop, Timer, Mouse, Resize, Close, MenuHelpKey, Checkpoint };

struct TScriptEvent {
    TScriptEventKind kind = TScriptEventKind::Command;
    int nId = 0; // command id, key code, timer id
    unsigned fModifiers = 0;
    std::vector<std::string> paths;
    TMouseEvent mouse = TMouseEvent::Move;
    int x = 0, y = 0;
    std::function<void()> check; // Checkpoint: called after the window was painted afresh
};

namespace script {
// The virtual clock's milliseconds in nMs; false outside the scripted mode.
bool VirtualClock(std::int64_t& nMs);
void Record(TScriptRecord r);
// Takes the next answer. Returns false (after reporting a failure naming what) when the next answer is
// missing or of another kind; accept decides whether an answer of the right kind matches.
bool Take(std::initializer_list<TAnswerKind> kinds, const std::string& what,
          const std::function<bool(const TAnswer&)>& accept, TAnswer& answer);
void Fail(const std::string& text);
bool NextEvent(TScriptEvent& ev);
bool KeyDue(long nPollCount, unsigned& nKey);
bool ProgramStartFails(const std::string& program);
bool RealProgramStarts();
bool ClipboardRefused();
void SetClipboardText(const std::string& s);
void SetClipboardPicture(const TPicture& p);
void SetClipboardBitmap(const TBitmap& b);
void SetLastPrintedPage(const TPicture& p);
std::string OwnerName(TWindow* owner);
std::string ProgramFolderOverride();
std::string Escape(const std::string& s);
} // namespace script
