// Modal boxes, the beep, the one-line input dialog, dialogs built from tables, file dialogs and the
// modal text editor. All of them work before the main window is shown (owner may be null) and, in the
// scripted mode, take their answers from the script instead of the user.
//
//   if (MessageBox(pMain, "save as default setting?", "SET PREFERENCE",
//                  TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes) { ... }
//
//   class TLammPBox : public TDialog {                      // a dialog with a transfer buffer
//   public:
//       TLammPBox(TWindow* parent, TLammBuffer& buf) : TDialog(parent, DIALOG_631) {
//           BindEdit(401, buf.szResolution);                 // std::string field
//           BindCheck(402, buf.bAdaptive);                   // bool field
//       }
//       bool CanClose() override {                           // close check: false keeps it open
//           if (!IsNumber(GetControlText(401).c_str())) { MessageBox(this, "Invalid Entry", "Input Error");
//           return false; } return true;
//       }
//   };
//   TLammPBox box(pMain, buffer);
//   if (box.Execute() == kIdOk) ...                           // buffer holds the fields after OK only
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/resource_tables.h"
#include "platform/types.h"
#include "platform/window.h"

// ----- message boxes -----

enum class TBoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class TBoxIcon { None, Information, Question, Warning, Error };

// Shows a modal box and returns the id of the button pressed (kIdOk, kIdCancel, kIdYes, kIdNo);
// closing the box counts as Cancel, or as No when there is no Cancel button, or OK for a lone OK.
// The text keeps its "\a" for the program and the transcript; the display leaves the bell out and beeps.
// Callable from worker threads: the box is shown by the user-interface thread (see thread.h).
int MessageBox(TWindow* owner, const std::string& text, const std::string& caption,
               TBoxButtons buttons = TBoxButtons::Ok, TBoxIcon icon = TBoxIcon::None);

// The system's information beep.
void MessageBeep();

// The refusal of a number the user typed, one text for every field and question: "Invalid Entry", followed by
// ": " and what names the field on screen (its label, or the question's prompt, blanks run together) when
// there is one; shown in a box captioned kInputErrorCaption.
inline constexpr const char* kInputErrorCaption = "Input Error";
std::string InvalidEntryMessage(const std::string& name);

// ----- one-line input -----

class TInputDialog {
  public:
    // nMaxLength: the longest text the field accepts (0: no limit).
    TInputDialog(TWindow* parent, const std::string& title, const std::string& prompt,
                 const std::string& text, int nMaxLength);
    int Execute();                                       // kIdOk or kIdCancel
    const std::string& GetText() const { return sText; } // the text as the user left it
    void SetText(const std::string& text) { sText = text; }

  private:
    TWindow* pParent; // (not owned)
    std::string sTitle, sPrompt, sText;
    int nMaxLength;
};

// ----- dialogs from tables -----

class TDialog : public TWindow {
  public:
    // def (not owned) must outlive the dialog.
    TDialog(TWindow* parent, const TDialogDef& def);
    ~TDialog() override;

    // Runs the dialog modally: transfer in, SetupWindow, user input; OK runs CanClose and, when it
    // agrees, transfers out. Returns the id that closed the dialog (kIdOk, kIdCancel or CloseWindow's).
    int Execute();
    void CloseWindow(int nResult); // from a handler: ends Execute with nResult (no close check)

    int GetId() const;
    void SetCaption(const std::string& caption) override;
    std::string GetCaption() const override;
    std::string OwnerName() const override; // "dialog <id>"

    // Transfer buffer: fields bound to controls are copied into the controls when the dialog opens
    // and out of them when it closes with OK. The fields must outlive Execute.
    void BindEdit(int nControlId, std::string& field);
    void BindCheck(int nControlId, bool& field); // check box or radio button

    // Controls.
    std::string GetControlText(int nControlId) const;
    void SetControlText(int nControlId, const std::string& text);
    bool IsChecked(int nControlId) const;
    void SetCheck(int nControlId, bool bChecked);
    void EnableControl(int nControlId, bool bEnabled);
    void ShowControl(int nControlId, bool bVisible);
    bool HasControl(int nControlId) const;
    bool IsControlEnabled(int nControlId) const;
    bool IsControlVisible(int nControlId) const;
    // The text that names a control on screen: the nearest label, check box or radio button to its left on
    // its row, else the nearest one above it; empty when none.
    std::string ControlLabel(int nControlId) const;
    // "Invalid Entry", followed by the control's label when it has one: the close check's refusal.
    std::string InvalidEntryText(int nControlId) const;

    void TransferIn();  // fields -> controls
    void TransferOut(); // controls -> fields

    // ----- overridables -----
    virtual void SetupWindow(); // after the transfer in, before the user sees the dialog
    virtual bool CanClose();    // the close check of OK; false keeps the dialog open
    virtual void
    EvCommand(int nControlId); // a push button other than OK/Cancel, a check box or a radio button

    class CDialogImpl; // inside the layer
    CDialogImpl* DialogImpl() const { return pDialog.get(); }

  private:
    std::unique_ptr<CDialogImpl> pDialog;
};

// ----- file dialogs -----

struct TFileFilter {
    std::string sDescription; // e.g. "All AUC Files (*.IP*;*.RA*)"
    std::string sPatterns;    // e.g. "*.IP*;*.RA*": matched without regard to case
};

struct TFileDialogRequest {
    std::string sTitle;
    std::vector<TFileFilter> filters; // empty: all files
    int nFilterIndex = 1;             // 1-based filter shown first
    std::string sInitialFolder;       // empty: the working folder
    std::string sProposedName;        // save: the proposed file name or path
    // save: appended when the chosen name has none (without dot; "*" or empty: none)
    std::string sDefaultExtension;
    bool bMultiSelect = false; // open: several files
};

// Open: returns false on Cancel; on OK fills paths with the chosen files (absolute paths, never cut).
bool RunOpenFileDialog(TWindow* owner, const TFileDialogRequest& request, std::vector<std::string>& paths);
// Save: returns false on Cancel (path unchanged); on OK path is the chosen file (never cut).
bool RunSaveFileDialog(TWindow* owner, const TFileDialogRequest& request, std::string& path);

// ----- modal text editor -----

// A modal multi-line text editor. On OK returns true and text holds the edited text.
bool RunTextEditor(TWindow* owner, const std::string& title, const std::string& initialText,
                   std::string& text);
