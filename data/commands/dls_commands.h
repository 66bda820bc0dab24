// Light-scattering measurements in the scan set: loading dlsdat files (measurement i is scan i, its log10
// lag times stand for the radii and its correlation values for the signal), the mean of a loaded set, and
// the conversion between the field and the intensity autocorrelation of the loaded data.
#pragma once

#include <string>

#include "data/file_list.h"

class TXLAWindow;

// True when the loaded measurements have their headers (pDlsHeaders).
bool DlsHeadersPresent();
// Converts every loaded measurement to g(2)-1 when the first holds g(1), else to g(1); the data and residual
// plots get the matching y title and are rendered again with rescaling.
void ToggleAutocorrelationKind(TXLAWindow* pWindow);

// Loads the selection (one file: its path as sFolder; a list: every nListLinesPerEntry-th name) as the new
// scan set: g(1) values unless bLoadDlsAsG2, a copy in the residuals, the solvent of the set (fTemperatureK
// and fRT from the mean temperature, fBufferViscosity from the mean viscosity relative to water at 20 C),
// meniscus and bottom at the first and last lag time of measurement 1 (fit limits of 0 or outside that range
// follow them), the light-scattering fit defaults, the measurements sorted by their time (stable; pnScanOrder
// the identity), the grid and the plots. A file that cannot be read or holds no point: its path in a
// "LOAD ERROR" box, an empty set and false.
bool LoadDlsData(TXLAWindow* pWindow, const ScanSelection& selection);

// Writes the mean of the loaded measurements on the common grid as a dlsdat file titled "averaged", with the
// header of measurement 1 and the mean temperature; g(1) data are averaged as g(2)-1 (signed squares).
// False (nothing written) without light-scattering data.
bool SaveMeanDlsData(const std::string& path);
