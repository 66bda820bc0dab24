// The prior probabilities of the distribution analyses on the window side: the dialog "Generate Prior
// Probability From Peaks" (resource 776) with its transfer record kept in the main window, the questions of
// the f/f0 prior of the c(s,f/f0) models, and the commands "Use Prior Probabilities" (529) and "Prior
// Knowledge of Discrete Species" (633) in TXLAWindow. The prior itself is built by the grid set-up from the
// settings of distributions/prior_knowledge.h and distributions/distribution_grid.h.
#pragma once

#include <string>

#include "platform/dialogs.h"

class TXLAWindow;

struct TPriorParamsTransfer {
    std::string sFileName;          // 777, read-only, at most 1000 characters
    bool abPeak[10] = {};           // 778-787
    std::string asPosition[10];     // 788-797
    std::string asWidth[10];        // 798-807
    std::string asAmplitude[10];    // 808-817
    bool bUsePrior = false;         // 818
    bool bFromFile = false;         // 819
    bool bFromPeaks = false;        // 820
    bool bLoadNewFile = false;      // 821
    bool bGjtFile = false;          // 822
    bool bSelectPeaks = false;      // 823
};

// Empties every text and clears every check.
void InitPriorParamsTransfer(TPriorParamsTransfer& buffer);

class TMCDPriorParamsBox : public TDialog {
  public:
    // buffer (not owned) must outlive the dialog.
    TMCDPriorParamsBox(TWindow* parent, TPriorParamsTransfer& buffer);
    ~TMCDPriorParamsBox() override = default;
    // Every position and width must be a number (IsNumber), every amplitude a number not below 0; otherwise
    // the box "Invalid Entry: <label>" (caption "Input Error") names the first that is not, and the dialog
    // stays open.
    bool CanClose() override;
};

// Fills the record from the prior settings, runs the dialog and applies the result (nothing on Cancel).
void GeneratePriorFromPeaks(TXLAWindow* pWindow);
// The f/f0 rows of the c(s,f/f0) prior, asked row by row (caption "REGULARIZATION"); a zero ends the list,
// and a zero in row 1 clears the f/f0 prior.
void AskFf0PriorRows(TXLAWindow* pWindow);
