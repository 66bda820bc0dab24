// Services of the display and data parts that the preference commands call. Stand-ins (see README.md)
// until their owners provide them.
#pragma once

class TXLAWindow;

// Display: rebuilds the data and residual plots from the loaded scans (scan colours may have changed).
void BuildDataAndResidualPlots();
