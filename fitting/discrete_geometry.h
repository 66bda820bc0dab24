// Settings of the discrete-species models in the special geometries that the model commands set and the
// discrete-species engine reads.
#pragma once

extern float fOilVolume;          // volume of the oil overlay in the external loading cell, ml [0.01]
extern char bFaxenApproximation;  // the next Run simulates non-interacting species with the Faxen approximation [0]

void ResetDiscreteGeometry(); // the values of the program's start (tests)
