// Light-scattering measurements in the window: loading dlsdat files as the scan set with their plots, and the
// conversion between the field and the intensity autocorrelation with the plots' titles. The measurements'
// own computations are in data/dls_set.h.
#pragma once

#include <string>

#include "data/dls_set.h"
#include "data/file_list.h"

class TXLAWindow;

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
