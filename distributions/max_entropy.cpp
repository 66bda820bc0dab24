#include "distributions/max_entropy.h"

#include "distributions/distribution_plot.h"
#include "distributions/regularization.h"

void MaxEntRegularization(TXLAWindow* window) {
    if (DistributionDisplay.pfnWriteDebugInfo)
        DistributionDisplay.pfnWriteDebugInfo(window,
                                              "\nmaximum entropy not available: Tikhonov-Phillips regularization used");
    Regularization();
}
