// The inhomogeneous-solvent command (542, Alt+I) and its dialog 866 "Inhomogeneous Solvent Parameters":
// switching the model on holds the species' s and D at standard conditions (water at 20 C), switching it
// off converts them back to the experimental solvent.
#pragma once

#include <string>

#include "platform/dialogs.h"

class TXLAWindow;

// The transfer block of dialog 866, in the order of the dialog's controls.
struct TDensgradTransfer {
    bool bUseModel = false;                // 857
    std::string sVbar;                     // 838
    bool bFitVbar = false;                 // 839
    bool bCompressible = false;            // 840
    std::string sCompressibility;          // 841, 1e-4/MPa
    std::string sDensity;                  // 842, g/ml
    std::string sViscosity;                // 843, poise
    bool bCosolute = false;                // 844
    std::string sCosoluteVbar;             // 845
    std::string sLoading;                  // 846, M
    bool bIdeal = false;                   // 863
    std::string sCosoluteS;                // 864, S
    std::string sCosoluteD;                // 865, 1e-7 cm^2/s
    bool bNonideal = false;                // 847
    std::string sDNonidPath;               // 848 (shown only)
    std::string sSNonidPath;               // 849 (shown only)
    bool bCsCl = false;                    // 850
    std::string sGridSize;                 // 851
    bool bPlot = false;                    // 852
    bool bSave = false;                    // 853
    std::string sDensityPath;              // 854 (shown only)
    std::string sViscosityPath;            // 855 (shown only)
    bool bAddWaterCompressibility = false; // 856
    bool bLoadD = false;                   // 858
    bool bLoadS = false;                   // 859
    bool bLoadDensity = false;             // 860
    bool bLoadViscosity = false;           // 861
    std::string sTempFolder;               // 862 (shown only)
};

// Clears the block (the main window's constructor).
void InitDensgradTransfer(TDensgradTransfer& buffer);

class TMCDDensgradParamsBox : public TDialog {
  public:
    TMCDDensgradParamsBox(TWindow* parent, TDensgradTransfer& buffer);
    // With the model switch clear the dialog closes at once; otherwise the numbers must be numbers not
    // below 0, else the box "Invalid Entry: <label>" (caption "Input Error") names the first that is not
    // and the dialog stays open.
    bool CanClose() override;
};

// The command: fills the block, runs the dialog and applies the settings (file dialogs for the ticked
// "Load New" boxes, switching on or off with the conversion of the species).
void RunDensgradDialog(TXLAWindow* window);
// s and D (and M) of every species to standard conditions and back; the buffer follows.
void ConvertToStandardConditions(TXLAWindow* window);
void ConvertToExperimentalConditions(TXLAWindow* window);
