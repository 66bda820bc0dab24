// Services of the data file commands that other commands call. Stand-ins (see README.md) until their owners
// provide them.
#pragma once

class TXLAWindow;

// Save Raw Data Set: writes the loaded scans (with their current headers) as raw data files.
void SaveRawDataSet(TXLAWindow* pWindow);
