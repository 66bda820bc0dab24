// The Monte Carlo confidence bands drawn over the distribution plot. The bands themselves come with the
// Monte Carlo analysis; until then there are never any, and removing them does nothing.
#pragma once

// Removes the confidence bands from the distribution plot (none exist yet).
void RemoveMonteCarloBands();
