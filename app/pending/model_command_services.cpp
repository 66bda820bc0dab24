// Stand-ins that record their calls; see model_command_services.h.
#include "app/pending/model_command_services.h"

#include <string>

#include "app/pending/analysis_engines.h"
#include "fitting/model_settings.h"

char bTwoNumberHeader = 0;
char bElectrophoresisLoad = 0;
char bTestParametersLoaded = 0;
char bSerialFitRestoreParams = 0;
char bSedimentationTimeOffset = 0;

void RunLoadNewFiles(TXLAWindow*)
{
    // The flag only selects the logged text; it is not cleared here, so the caller that set it
    // must reset it.
    vPendingEngineCalls.emplace_back(bElectrophoresisLoad ? "LoadNewFiles(electrophoresis)" : "LoadNewFiles");
}


// Call between tests to stop state carrying over; the call log is not emptied here.
void ResetModelCommandServices()
{
    bTwoNumberHeader = bElectrophoresisLoad = 0;
    bTestParametersLoaded = bSerialFitRestoreParams = bSedimentationTimeOffset = 0;
    // Assigning a fresh record restores every field's initial value, including fields added later.
    BufferMismatchModel = TBufferMismatchRecord{};
    FluorescenceCorrections = TFluorescenceCorrections{};
}
