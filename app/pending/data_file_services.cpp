/*
 * Accepts the request to save raw scans but writes nothing.
 */
#include "app/pending/data_file_services.h"

void SaveRawDataSet(TXLAWindow*) {}
