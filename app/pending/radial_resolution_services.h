// The radial-resolution command of the shell, which the equilibrium sort offers. Stand-in (see README.md)
// until its owner provides it.
#pragma once

class TXLAWindow;

// Asks the radial resolution of the loaded data (the shell's "set radial resolution" command).
void SetRadialResolution(TXLAWindow* pWindow);
