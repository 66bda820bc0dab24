// The radial-resolution command of the shell, which the equilibrium sort offers; defined with the special
// options (app/special_options.cpp).
#pragma once

class TXLAWindow;

// Asks the radial resolution of the loaded data (the shell's "set radial resolution" command).
void SetRadialResolution(TXLAWindow* pWindow);
