// TXLAWindow: the one main window. It holds the response table of every menu command (see
// window_commands.h), the dialog transfer buffers that persist between openings, the two file-open
// blocks and the flags of a running computation.
//
// Command handlers are members defined in the folder of the part of the program they serve; the
// construction and set-up of the window are in txla_window.cpp.
#pragma once

#include <string>
#include <vector>

#include "lamm_variants/commands/flo_tool_box.h"
#include "app/diagnostics.h"
#include "app/lamm_pbox.h"
#include "app/params_box.h"
#include "distributions/commands/prior_commands.h"
#include "app/window_commands.h"
#include "lamm_variants/commands/buffer_sed_dialog.h"
#include "lamm_variants/commands/densgrad_dialog.h"
#include "planning/kiva_dialog.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "platform/window.h"

// A file-open block of the load commands: the dialog's settings and the files chosen last.
struct TOpenFileBlock {
    TFileDialogRequest request;
    std::vector<std::string> vSelected;  // absolute paths; never cut
};

class TXLAWindow : public TFrameWindow {
public:
    // parent (not owned) may be null. Applies the user-interface mode, reads the planning tool's,
    // the preference and the Lamm settings, and asks for the disclaimer on a first start.
    TXLAWindow(TWindow* parent, const std::string& title);
    ~TXLAWindow() override;

    void SetupWindow() override;
    bool Find(int nCommandId) override;  // the response table, then the frame window's
    static bool HasHandler(int nCommandId);  // the response table holds nCommandId
    void Paint(TDC& dc, bool bErase, const TRect& rcPaint) override;
    void EvSize(const TSize& clientSize) override;  // invalidates the whole client area with erase

    // Mouse and keyboard: while a computation runs (bRunning, bFitting, an optimiser) they only set bAbort.
    void EvLButtonDown(unsigned fModifiers, const TPoint& point) override;
    void EvLButtonUp(unsigned fModifiers, const TPoint& point) override;
    void EvLButtonDblClk(unsigned fModifiers, const TPoint& point) override;
    void EvRButtonDown(unsigned fModifiers, const TPoint& point) override;
    void EvRButtonUp(unsigned fModifiers, const TPoint& point) override;
    void EvRButtonDblClk(unsigned fModifiers, const TPoint& point) override;
    void EvMouseMove(unsigned fModifiers, const TPoint& point) override;
    void EvMouseLeave() override;
    void EvKeyDown(unsigned nKey, unsigned nRepeatCount, unsigned fModifiers) override;
    void EvTimer(unsigned nTimerId) override; // the realtime update (equilibrium/commands/realtime_commands.cpp)
    void EvChar(unsigned nChar, unsigned nRepeatCount, unsigned fModifiers) override;
    bool EvEnterIdle(unsigned nSource, bool bF1Down) override; // F1 over an open menu: help mode
    // Dropped files: an experiment file, an auxiliary parameter file or scan files (data/commands/).
    void EvDropFiles(const std::vector<std::string>& paths) override;

#define TOLVEX_DECLARE_COMMAND(id, handler) void handler();
    TOLVEX_WINDOW_COMMANDS(TOLVEX_DECLARE_COMMAND)
#undef TOLVEX_DECLARE_COMMAND

    // Dialog transfer buffers.
    TParamsBoxTransfer ParamsBoxTransfer;
    TPriorParamsTransfer PriorParamsTransfer;
    TLammPBoxTransfer LammPBoxTransfer;
    TKivaTransfer KivaTransfer;
    TFloToolTransfer FloToolTransfer;
    TDensgradTransfer DensgradTransfer;
    TBufferSedTransfer BufferSedTransfer;

    bool bHelpMode = false;  // F1 help mode: the next help-aware command offers help instead

    TDebugLog DebugLog; // the diagnostics log of this run

    bool bPrinterCreated = false;
    TPrinter* pPrinter = nullptr;  // owned; created at the first Print

    TOpenFileBlock ofnFiles;   // multi-select open blocks of the load commands and ChooseOpenFile
    TOpenFileBlock ofnFiles2;

    bool bRunning = false;  // a Run is computing
    bool bFitting = false;  // a Fit is computing
    bool bInModalDialog = false;  // a command's modal dialog is open: the analysis panels are not drawn

    // Client size in pixels, stored at the start of every paint (the logical space before the first).
    float fClientWidth = 1400.0f;
    float fClientHeight = 1000.0f;

    // A result line of the minimum-time command, shown by the next paint of a planning screen.
    bool bShowResultNote = false;
    std::string szResultNote;
};

// An entry of the main window's diagnostics log (diagnostics.h); a null window writes nothing.
inline void WriteDebugInfo(TXLAWindow* pWindow, const char* pszText) {
    WriteDebugInfo(pWindow ? &pWindow->DebugLog : nullptr, pszText);
}
