// The M(s) table of the model "c(s) with M(s) table" and of the tools that show M for a peak: rows of s20,w
// (S) and M (kDa) read from "mofs.dat" (szMofsPath). The grid set-up of that model loads it, every stored
// result frees it again. User-interface thread only.
#pragma once

extern char bMofSTableLoaded;
extern int nMofSTableRows;
extern double* pdMofSTableS; // [1..nMofSTableRows] s20,w, S
extern double* pdMofSTableM; // [1..nMofSTableRows] M, kDa

// Reads the table, freeing a loaded one first. False for a file that cannot be read (the reader's message)
// and for fewer than two rows ("\n\aAttention: could not read from %s"): the extrapolation needs two.
bool LoadMofSTable();
// M in Da for s (S, in the current buffer): s is converted to s20,w with the relative viscosity
// fBufferViscosity, s20 = s (1 - vbar rho_w20) / (1 - vbar rho) eta_rel, then interpolated linearly in the
// table (from (0, 0) below the first row, extrapolated through the last two rows above the last). 1.0 without
// a table and for a segment of two equal s values. T is not used.
double MofSFromTable(double s, double T);
void FreeMofSTable();
// Installs the three into the hooks of the grid set-up and the display, and the writer of the worm-like-chain
// table (numerics/hydro/hydro.h) for the grid of a stored worm-like-chain result.
void InstallMofSTable();
