// Stand-ins; see peak_services.h.
#include "app/pending/peak_services.h"

double MofSFromTable(double, double) {
    return 1.0;
}
