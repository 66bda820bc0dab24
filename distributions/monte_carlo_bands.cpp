/*
 * Defines band removal as a no-op, leaving plot and band state untouched.
 */
#include "distributions/monte_carlo_bands.h"

void RemoveMonteCarloBands() {}
