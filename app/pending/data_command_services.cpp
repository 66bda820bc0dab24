#include "app/pending/data_command_services.h"


