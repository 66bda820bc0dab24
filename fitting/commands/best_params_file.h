// The best-parameter backup file: the current parameters and every setting that defines the model, kept
// beside the data ("~tmppars" with the data extension, szTmpParsPath of data/scan_set.h) while a fit runs,
// and offered again when the same data are loaded.
// The codec of the file is fitting/best_params.h.
#pragma once

#include <string>

#include "fitting/best_params.h"

class TXLAWindow;

// Writes the file (nothing while no data are loaded); bIntermediate marks a new best point of a simplex.
void TmpSaveBestParams(TXLAWindow* pWindow, int bIntermediate);
// Reads a file of this format into the program state: 1 when applied, 0 when it cannot be read, holds fewer
// than 95 numbers or a number that is not finite, or when its cell geometry is impossible: a meniscus,
// bottom, limit of theirs or fit limit in no centrifuge cell (each may be 0, not set), a meniscus not below the
// bottom, a meniscus difference that puts the reference meniscus in no cell, or a loaded scan that ends at
// or before the meniscus or starts at or beyond the bottom. Nothing is changed then, and each refusal but a
// missing file (reported by ShowError) is shown as "parameter file %s not taken over: <reason>" (caption
// "reload parameters").
int ReloadTmpBestParams(TXLAWindow* pWindow, const std::string& path);
// Asks whether to restore the file beside the data ("restore previous data?" after an intermediate save,
// "load previous analysis?" after a final one) and reloads it; 0 when there is none or the answer is No.
int OfferTmpBestParams(TXLAWindow* pWindow, int nUnused);
