// Stand-ins that record their calls; see continuous_model_services.h.
#include "app/pending/continuous_model_services.h"

#include "app/pending/analysis_engines.h"
#include "fitting/model_flags.h"

