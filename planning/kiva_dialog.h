// The planning tool's parameter dialog (TimeToEQPBox, resources 942 and 926) and its transfer block.
#pragma once

class TXLAWindow;

// Transfer block of the parameter dialog: the texts of its edits and the states of its buttons.
struct TKivaTransfer {};

// Empties the texts and clears the states of the block.
void InitKivaTransfer(TKivaTransfer& buffer);

// Fills, runs and reads back the dialog; false on Cancel.
bool RunKivaParametersDialog(TXLAWindow* pWindow);

// The parameter step of the minimum-time-to-equilibrium command; false when the dialog was cancelled.
bool RunMinimumTimeParameters(TXLAWindow* pWindow);
