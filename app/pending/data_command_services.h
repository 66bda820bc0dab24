// Services of the display, the fitting, the equilibrium analyses and the shell that the data file commands
// and the raw-data tools call. Stand-ins (see README.md) until their owners provide them.
#pragma once

#include <string>

class TXLAWindow;

#include "app/panel_overlays.h" // RedrawDataPanel
