// The window's side of the scan-set edits (data/scan_set_edits.h): the wait cursor, the refusal box, the
// overwrite question of the renamed raw data and the speed profile scaled with the rotor-stretch shift.
#pragma once

#include <string>

#include "data/scan_set_edits.h"

class TWindow;

// Shows the refusal of an edit (info sound, caption "ERROR"); nothing when it did not refuse.
void ShowEditRefusal(const TScanEditResult& result);

// WriteAlignedScans under the wait cursor.
void SaveAlignedScans(const std::string& chosenPath);

// The raw data set in the folder of chosenPath: under speed/wavelength names (a second scan that maps to a
// name already written asks "file %s already exists!\nOverwrite?", "ERROR"), or each stem behind the chosen
// stem.
void SaveRawDataRenamed(TWindow* pWindow, const std::string& chosenPath);
void SaveRawDataPrefixed(TWindow* pWindow, const std::string& chosenPath);

// WriteStretchShiftedScans; with bMaintainField a speed profile is scaled into "speedsteps.txt" in the folder
// of outputPath.
void WriteRotorStretchShiftedScans(TWindow* pWindow, float m, const std::string& outputPath, bool bMaintainField,
                                   bool bRenameScans);
