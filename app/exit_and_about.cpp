// Exit and About.
#include "app/disclaimer.h"
#include "app/help.h"
#include "app/preferences.h"
#include "app/txla_window.h"
#include "data/initial_profile.h"
#include "data/scan_set.h"
#include "distributions/simulation_arrays.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/sounds.h"

// Frees the data, posts quit and plays the farewell sound to its end; nothing is saved. In the analysis
// modes an F1 help request pending from the menu turns it into the help offer. The planning tool's
// commands never take help requests, so there Exit always quits.
void TXLAWindow::CmExit()
{
    if (OfferHelpInsteadOfCommand(this)) return;
    FreeSimulationArrays();
    FreeInitialProfile();
    FreeScanSet();
    PostQuitMessage(0);
    PlayByeSound();
}

// Shows the disclaimer again; "don't agree" withdraws the acceptance, so the next start asks again.
void TXLAWindow::CmAbout()
{
    PlayOkSound();
    if (RunDisclaimerDialog(this)) return;
    bDisclaimerAccepted = false;
    WritePreferences(this);
    bHelpMode = false;  // a refusal always ends the run, even with an F1 request pending
    CmExit();
}
