// The HydroPro launcher: prepares a run of the outside hydrodynamics program on an atomic structure file,
// starts it in a results folder of its own and shows the sedimentation coefficient it found.
#pragma once

#include <string>

#include "numerics/hydro/hydropro_files.h"

// Settings: the name of the HydroPro executable in the program folder and the addresses of its download page,
// its user guide and its publication.
extern std::string szHydroProExecutable; // "hydropro7cmsd.exe"
extern std::string szHydroProDownloadAddress;
extern std::string szHydroProGuideAddress;
extern std::string szHydroProPaperAddress;

extern THydroProParameters HydroProParameters; // kept between runs (the questions show the current values)
