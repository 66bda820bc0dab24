/*
 * Defines shared globals that start at zero or empty, so both fit flags begin switched off.
 */
#include "app/pending/parameter_store_fields.h"

float fMeniscus = 0.0f;
int bFitMeniscus = 0;
float fBottom = 0.0f;
int bFitBottom = 0;

char bPriorOnceFromDiscreteSpecies = 0;
char bUsePriorProbabilities = 0;
char bAdaptiveSolverUsed = 0;
char bNewBestRmsd = 0;

std::string szNotesFilePath;
