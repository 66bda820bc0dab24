// The switches that the model commands, the electrophoresis loader and the parameter backup set, and the
// buffer and fluorescence records, back to their start values.
#pragma once

#include "fitting/commands/serial_fit.h"
#include "data/scan_file.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/parameter_store.h"
#include "lamm_variants/buffer_mismatch.h"

inline void ResetModelCommandSwitches() {
    bTwoNumberHeader = bElectrophoresisLoad = 0;
    bSerialFitRestoreParams = bSedimentationTimeOffset = 0;
    BufferMismatchModel = TBufferMismatchRecord{};
    FluorescenceCorrections = TFluorescenceCorrections{};
}
