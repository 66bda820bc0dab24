// The protein sequence, HydroPro, second-moment and bead-model commands.
#include <gtest/gtest.h>

#include "calculator_fixture.h"
