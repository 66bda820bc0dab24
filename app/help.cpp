// On-line help and the list of keyboard shortcuts.
#include "app/help.h"

#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "platform/dialogs.h"
#include "platform/services.h"

std::string szOnlineHelpAddress = "https://www.tolvex.org/help/";

int OfferOnlineHelp(TXLAWindow* pWindow, int nContext)
{
    // A positive context is added as a fragment, so 321 ends the address in "#321"; 0 opens the
    // page at its start.
    const std::string address =
        nContext > 0 ? szOnlineHelpAddress + "#" + std::to_string(nContext) : szOnlineHelpAddress;
    const int nAnswer = MessageBox(pWindow, "On-line help is available at " + address + "\nConnect?",
                                   "HELP", TBoxButtons::YesNo);
    // Nothing is started unless the answer is Yes; any other answer is passed back as it came.
    if (nAnswer != kIdYes) return nAnswer;
    // The address is one argument of the opener, never part of a command line.
    if (OpenWithDesktop(address).bStarted) return 1;
    return StartProgram("firefox", {address}).bStarted ? 1 : 0;  // a second failure is silent
}

bool OfferHelpInsteadOfCommand(TXLAWindow* pWindow, int nContext)
{
    // Without a pending help request the command goes on as usual, and nothing is changed here.
    if (iUserInterfaceMode || !pWindow->bHelpMode) return false;
    OfferOnlineHelp(pWindow, nContext);
    // Cleared whatever the user answered: even a No uses up the request and this command, and the
    // next command runs normally.
    pWindow->bHelpMode = false;
    return true;
}

// The list is fixed text, not built from the key bindings, so a changed shortcut has to be changed
// here as well.
std::string KeyboardShortcutsText()
{
    return "current keyboard shortcuts (with control key unless otherwise mentioned):\n\n"
           "\nL - Data->Load New Files"
           "\nA - Data->Add More Files"
           "\nS - Data->Save Fit Data"
           "\nU - Data->Update Saved Fit Parameters"
           "\n\nC - Copy->Copy Screenshot"
           "\n\nD - Display->Data Range"
           "\nN - Display->Subtract All Systematic Noise From Raw Data"
           "\nO - Display->Show Last Fit Info Again"
           "\nM - Display->Show Peak Mw in c(s)"
           "\n\nP - Parameters"
           "\n\nR - Run"
           "\n\nF - Fit"
           "\n\nalt-I - Options->Inhomogeneous Solvent"
           "\nE - Options->Loading Options->Sort Eq Data to Disk"
           "\nG - Plot->WEXAL"
           "\nalt-G - Options->Fitting Options->Lamm Equation Parameters"
           "\nI - Options->Size-Distribution Options->Integrate Distribution"
           "\nW - Options->Size-Distribution Options->Use Prior Probabilities"
           "\nX - Options->Size-Distribution Options->Prior Knowledge of Discrete Species"
           "\n\n(M - toggle mouse sliding)";
}

// Both help commands ask directly and without a context, and neither reads nor clears bHelpMode.
void TXLAWindow::CmHowToGetHelp() { OfferOnlineHelp(this); }

void TXLAWindow::CmOnlineHelp() { OfferOnlineHelp(this); }

void TXLAWindow::CmKeyboardShortcuts() { MessageBox(this, KeyboardShortcutsText(), "KEYBOARD SHORTCUTS"); }
