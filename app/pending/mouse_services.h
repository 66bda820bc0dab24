// The confirm buttons of marker moves now live with the other on-screen buttons.
#pragma once

#include "app/screen_buttons.h"
