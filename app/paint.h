// Painting services of the main window.
#pragma once

class TXLAWindow;

// Invalidates the whole client area with erase (nothing while bQuietBatch is set): the common way for
// commands and computations to show new results.
void Repaint(TXLAWindow* pWindow);
// Forgets the planning tool's ad-hoc plot without deleting it (its owner frees it).
void DetachAdHocPlots(TXLAWindow* pWindow);
// Releases the auxiliary plot and the planning tool's speed plot with all their data.
void FreePlotArrays(TXLAWindow* pWindow);
