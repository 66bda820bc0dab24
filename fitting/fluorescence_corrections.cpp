#include "fitting/fluorescence_corrections.h"

TFluorescenceRecord FluorescenceCorrections;
