// FloToolBox: the dialog "Tools For Fitting Fluorescence AUC data" (resource 916) that shows every
// fluorescence detection correction on one page. Its transfer block lives in the main window; rows in the
// order of the dialog's controls: check boxes as states, edit fields as texts.
#pragma once

#include <string>

#include "platform/dialogs.h"

struct TFloToolTransfer {
    bool bFitRadialGradient = false;      // 613
    std::string sRadialGradient;          // 612
    bool bRadialGradient = false;         // 615
    bool bLinearTimeDrift = false;        // 621
    bool bFitLinearTimeDrift = false;     // 620
    std::string sLinearTimeDrift;         // 614, percent per hour
    bool bPhotophysicsModel = false;      // 835
    std::string sPhotophysicsRate;        // 834
    std::string sLimitingSignalLevel;     // 450, percent
    bool bFitPhotophysicsRate = false;    // 832
    bool bFitLimitingSignalLevel = false; // 449
    bool bFitConeRadius = false;          // 622
    std::string sConeRadius;              // 616
    bool bExcitationShadow = false;       // 623
    bool bFitConvolutionWidth = false;    // 624
    std::string sConvolutionWidth;        // 617
    std::string sConvolutionCutoff;       // 619
    bool bRadialConvolution = false;      // 625
    bool bNonlinearDetection = false;     // 626
    std::string sDetectionPower;          // 618
    std::string sDetectionBaseline;       // 627
    bool bFitDetectionPower = false;      // 630
    bool bShowTransformedData = false;    // 640
    bool bSignalDepletion = false;        // 401
    std::string sDepletionS;              // 414
    std::string sDepletionD;              // 413, 1e-7 cm^2/s
    std::string sDepletionAmplitude;      // 405
    std::string sDepletionKs;             // 412, ks itself
    bool bFitDepletionS = false;          // 404
    bool bFitDepletionD = false;          // 403
    bool bFitDepletionAmplitude = false;  // 402
    bool bFitDepletionKs = false;         // 409
};

// Clears every state and empties every text.
void InitFloToolTransfer(TFloToolTransfer& buffer);
// The block from the settings: "%.4f" (rate and level "%.3f", ks "%.5f"), drift and level x100, D x1e7,
// ks as 10^log ks.
void FillFloToolTransfer(TFloToolTransfer& buffer);

class FloToolBox : public TDialog {
  public:
    // buffer (not owned) must outlive the dialog.
    FloToolBox(TWindow* parent, TFloToolTransfer& buffer);
    // Rows 2, 6 and 21 must be numbers, rows 8, 9, 13, 16, 17, 20 and 25-28 numbers not below 0; otherwise
    // the information beep and "Invalid Entry" (caption "Input Error"), and the dialog stays open.
    bool CanClose() override;
};
