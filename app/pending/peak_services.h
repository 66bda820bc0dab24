// Stand-in (see README.md) for the M(s) table, until its owner provides it.
#pragma once

// The molar mass (Da) interpolated in the M(s) table; 1.0 while no table is loaded (the stand-in never has
// one).
double MofSFromTable(double s, double temperatureC);
