// The fit and noise files of data/fit_files.h as the Data menu writes them: under the wait cursor, with the
// overwrite question, the noise of a light-scattering fit and the refusals in boxes.
#pragma once

#include <string>

#include "data/fit_files.h"

class TXLAWindow;

void SaveFittedScans(const std::string& chosenPath, bool bAsPseudoAbsorbance);
void SaveResidualScans(const std::string& chosenPath);
void SaveTINoiseFile(const std::string& chosenPath);
void SaveRINoiseFile(const std::string& chosenPath);
void SubtractTINoiseFromEqFile(TXLAWindow* pWindow, const std::string& inputPath, const std::string& outputPath);
