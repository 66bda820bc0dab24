// The parameter report: the discrete species, meniscus, bottom, baseline, fitting range, initial condition,
// start time and the rmsd of the last evaluation as plain text, each parameter marked floated or fixed.
#pragma once

#include <string>

class TXLAWindow;

// The report text; bClipboard selects the clipboard's variant (its s marks without line ends, "(fitxed)",
// and its own time-invariant-noise note).
std::string ParametersText(bool bClipboard);
// Writes the report beside path with the extension of the first scan file (path keeps its own while no
// scans are loaded); path holds the name written. An existing file is overwritten only on Yes.
void SaveParametersText(TXLAWindow* pWindow, std::string& path);
// Puts the report on the clipboard; 0 when the clipboard cannot be opened.
int CopyParametersText(TXLAWindow* pWindow);
