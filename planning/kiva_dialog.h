// The planning tool's parameter dialog TimeToEQPBox ("Parameters For Optimizing Time To Equilibrium",
// resource 942 in the planning tool, 926 in the analysis modes) and its transfer block.
//
// The block lives in the main window (TXLAWindow::KivaTransfer). RunKivaParametersDialog writes the settings
// of planning/kiva_settings.h and planning/kiva_parameters.h into it as texts, runs the dialog and, after OK,
// reads the texts back into the settings.
#pragma once

#include <string>

#include "planning/kiva_transfer.h"
#include "platform/dialogs.h"

class TXLAWindow;

// The dialog "Parameters For Optimizing Time To Equilibrium" bound to a transfer block.
class TimeToEQPBox : public TDialog {
  public:
    // resource: DIALOG_942 or DIALOG_926; buffer (not owned) must outlive the dialog.
    TimeToEQPBox(TWindow* parent, const TDialogDef& resource, TKivaTransfer& buffer);

    // OK: copies the controls into the block first, then checks its texts. Every text must be a number whose
    // value (in the setting's unit; counts rounded down; a meniscus entry above the bottom read as a filling
    // volume, which must fit in the column) lies inside its setting's range, with the meniscus inside the cell
    // (at most kKivaLongestColumn above the bottom). Otherwise the information beep,
    // the box "Invalid Entry" (caption "Input Error", owned by the dialog), and the dialog stays open.
    bool CanClose() override;

  private:
    TKivaTransfer& Transfer; // (not owned)
};

// Fills, runs and reads back the dialog; false on Cancel (only the solvent fill-ins have changed then). A
// density or viscosity of 0 entered is filled in from the buffer, as at the start.
// OK stores the settings, completes the species, starts a new numbered result folder and rewrites the
// default parameter file. When the result folder cannot be made: the box "could not create new config
// directory" and false (the settings stay stored).
bool RunKivaParametersDialog(TXLAWindow* pWindow);

// The parameter step of the minimum-time-to-equilibrium command: the dialog, the start speed from the
// loaded scans, the speed file to run, and a fresh result folder in szMinTimeResultsPath. False when the
// dialog or the file dialog was cancelled or the result folder could not be created.
bool RunMinimumTimeParameters(TXLAWindow* pWindow);
