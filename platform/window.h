// The application object, windows and the command table.
//
//   class TMyWindow : public TFrameWindow {
//   public:
//       TMyWindow() : TFrameWindow(nullptr, "Sedimentation Analysis") {
//           AssignMenu(MENU_KIVA);                   // tables from resources/
//           SetAccelerators(ACCEL_939);
//       }
//       bool Find(int nCommandId) override;          // the response table
//       void Paint(TDC& dc, bool bErase, const TRect& rc) override;
//       void CmExit();
//   };
//   const TCommandEntry<TMyWindow> kCommands[] = {{230, &TMyWindow::CmExit}};
//   bool TMyWindow::Find(int nCommandId) {             // after the table, so that its size is known
//       return RunCommand(*this, kCommands, nCommandId) || TFrameWindow::Find(nCommandId);
//   }
//
//   class TMyApp : public TApplication {
//   public:
//       using TApplication::TApplication;
//       void InitMainWindow() override { SetMainWindow(new TMyWindow); }
//   };
//   int main(int argc, char** argv) { TMyApp app("RIVOrazezuv", argc, argv); return app.Run(); }
//
// The window keeps a backing image of its client area. Paint draws into it (when the window was
// invalidated and the program is not inside a computation), and TClientDC draws straight into it;
// the screen shows the image. Computations never run the event loop: PollKeyPress, the polling point,
// shows the image and swallows user input (see polling.h).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/dc.h"
#include "platform/resource_tables.h"
#include "platform/types.h"

class TFrameWindow;

// ----- the command table -----

template <class TWin> struct TCommandEntry {
    int nCommandId;
    void (TWin::*pmHandler)();
};

// Runs the handler of nCommandId from table; false when the table has none.
template <class TWin, std::size_t N>
bool RunCommand(TWin& window, const TCommandEntry<TWin> (&table)[N], int nCommandId) {
    for (const TCommandEntry<TWin>& e : table) {
        if (e.nCommandId == nCommandId) {
            (window.*e.pmHandler)();
            return true;
        }
    }
    return false;
}
template <class TWin>
bool RunCommand(TWin& window, std::span<const TCommandEntry<TWin>> table, int nCommandId) {
    for (const TCommandEntry<TWin>& e : table) {
        if (e.nCommandId == nCommandId) {
            (window.*e.pmHandler)();
            return true;
        }
    }
    return false;
}

// ----- windows -----

// Base of frame windows and dialogs: owner of boxes and dialogs, caption.
class TWindow {
  public:
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;
    virtual ~TWindow();

    TWindow* GetParent() const { return pParent; }
    virtual void SetCaption(const std::string& caption) = 0;
    virtual std::string GetCaption() const = 0;
    // What the transcript names this window as owner: "main", "dialog <id>" or "window".
    virtual std::string OwnerName() const;

  protected:
    explicit TWindow(TWindow* parent); // (not owned)

  private:
    TWindow* pParent = nullptr;
};

constexpr unsigned kIdleSourceMenu = 2; // EvEnterIdle: the idle source is an open menu

class TFrameWindow : public TWindow {
  public:
    TFrameWindow(TWindow* parent, const std::string& title); // parent (not owned) may be null
    ~TFrameWindow() override;

    void SetCaption(const std::string& caption) override;
    std::string GetCaption() const override;
    std::string OwnerName() const override;

    // Icons (large for task lists, small for the title bar).
    void SetIcon(const TIconDef& icon);
    void SetIconSm(const TIconDef& icon);

    // Menu and accelerators, built from tables. The tables must outlive the window.
    void AssignMenu(const TMenuDef& menu);
    void SetAccelerators(const TAccelTableDef& table);
    // Menu items by command id. Each returns false and changes nothing when the menu has no item with
    // that id (or, for insertion, no item nBeforeId).
    bool CheckMenuItem(int nCommandId, bool bChecked);
    bool EnableMenuItem(int nCommandId, bool bEnabled); // disabled items are greyed
    bool InsertMenuItemBefore(int nBeforeId, int nCommandId, const std::string& text);
    bool DeleteMenuItem(int nCommandId);
    bool HasMenuItem(int nCommandId) const;
    bool IsMenuItemChecked(int nCommandId) const;
    bool IsMenuItemEnabled(int nCommandId) const;
    std::string GetMenuItemText(int nCommandId) const; // empty when missing
    std::string GetMenuName() const;                   // name of the assigned menu table
    int GetAcceleratorTableId() const;                 // id of the assigned accelerator table; 0 when none
    // The command of a key with modifiers under the accelerator table; 0 when none.
    int TranslateAccelerator(unsigned nKey, unsigned fModifiers) const;

    // Client area and painting.
    TRect GetClientRect() const; // (0, 0, width, height) in pixels
    void Invalidate(bool bErase = true);
    bool IsInvalid() const;
    void UpdateWindow();                            // paints now when invalid (also inside a computation)
    bool Resize(int clientWidth, int clientHeight); // sets the client size (calls EvSize)
    TBitmap GrabImage() const;                      // the backing image: what the client area shows
    TBitmap GrabFrameImage() const; // the whole window as drawn: menu bar above the client area

    // Runs a command as if its menu item or accelerator had been chosen; false when no handler ran.
    bool SendCommand(int nCommandId);

    // Window timers: EvTimer(nTimerId) every nMilliseconds until KillTimer.
    bool SetTimer(unsigned nTimerId, unsigned nMilliseconds);
    bool KillTimer(unsigned nTimerId);
    bool IsTimerSet(unsigned nTimerId) const;

    // Files dropped onto the window reach EvDropFiles while accepted.
    void DragAcceptFiles(bool bAccept);

    // Asks the window to close: CanClose(), then the main window posts quit (exit code 0).
    void CloseWindow();

    // ----- overridables -----
    virtual void SetupWindow(); // after construction, before the window is shown
    virtual bool CanClose();    // true: may close
    // The response table: runs the handler of nCommandId; false when the window has none.
    virtual bool Find(int nCommandId);
    virtual void Paint(TDC& dc, bool bErase, const TRect& rcPaint);
    virtual void EvLButtonDown(unsigned fModifiers, const TPoint& point);
    virtual void EvLButtonUp(unsigned fModifiers, const TPoint& point);
    virtual void EvLButtonDblClk(unsigned fModifiers, const TPoint& point);
    virtual void EvRButtonDown(unsigned fModifiers, const TPoint& point);
    virtual void EvRButtonUp(unsigned fModifiers, const TPoint& point);
    virtual void EvRButtonDblClk(unsigned fModifiers, const TPoint& point);
    virtual void EvMouseMove(unsigned fModifiers, const TPoint& point);
    virtual void EvMouseLeave(); // the pointer left the client area (not during a drag with a button held)
    virtual void EvKeyDown(unsigned nKey, unsigned nRepeatCount, unsigned fModifiers);
    virtual void EvChar(unsigned nChar, unsigned nRepeatCount, unsigned fModifiers);
    virtual void EvSize(const TSize& clientSize);
    virtual void EvDropFiles(const std::vector<std::string>& paths);
    virtual void EvTimer(unsigned nTimerId);
    // A menu of the window is open and waits (nSource kIdleSourceMenu); bF1Down while F1 is held over it.
    // True: the menu chooses its highlighted item as on Enter. The default does nothing and returns false.
    virtual bool EvEnterIdle(unsigned nSource, bool bF1Down);

    class CFrameImpl; // inside the layer
    CFrameImpl* FrameImpl() const { return pFrame.get(); }

  private:
    std::unique_ptr<CFrameImpl> pFrame;
};

// Sizes the window as its first showing does (TApplication::Run outside the scripted mode): at least as wide
// as its whole menu bar, so that no item hides behind the bar's extension, and within the available screen.
void OpenAtFirstSize(TFrameWindow& window);

// ----- the application -----

class TApplication {
  public:
    // argc/argv as given to main; they must outlive the object.
    TApplication(const std::string& name, int argc, char** argv);
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    virtual ~TApplication();

    virtual void InitMainWindow();             // creates the main window with SetMainWindow
    void SetMainWindow(TFrameWindow* pWindow); // takes over and frees
    TFrameWindow* GetMainWindow() const { return pMainWindow.get(); }
    const std::string& GetName() const { return sName; }

    // InitMainWindow, SetupWindow, shows the window, runs the message loop until quit is posted.
    // Returns the exit code given to PostQuitMessage. A quit posted before the loop starts ends it
    // at once. In the scripted mode the loop runs the queued events and ends when they run out.
    int Run();

  private:
    std::string sName;
    std::unique_ptr<TFrameWindow> pMainWindow;
};

// The application whose Run is active (null outside Run).
TApplication* GetApplication();

// Posts the quit message: the message loop ends with nExitCode (also when posted before it starts).
void PostQuitMessage(int nExitCode);
bool IsQuitPosted();

// Wait (hourglass) and arrow cursor for the whole application.
void ShowWaitCursor();
void ShowArrowCursor();

// The folder of the executable (its real location), ending in '/'. The scripted mode may set another.
std::string GetProgramFolder();
