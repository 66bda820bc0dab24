// The call record of the stand-ins that remain in this folder (discrete_fit_services, display_services,
// distribution_option_services); it goes with them.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> vPendingEngineCalls; // calls in order
