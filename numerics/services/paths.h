// ProgramPaths: the fixed paths of the program, built once at start-up from the program folder
// (the folder of the executable). Folders end in '/'.
#pragma once

#include <string>

extern std::string szProgramFolder;             // the executable's folder
extern std::string szParamsIniPath;             // "tolvexparams.ini": the preferences
extern std::string szLammParamsIniPath;         // "tolvexlammparams.ini": the Lamm-solution settings
extern std::string szSimAppEqParamsIniPath;     // "tolvexsimappeqparams.ini": the planning tool's settings
extern std::string szBrimletExePath;            // the sibling fitting program
extern std::string szTempFolder;                // "temp/": working and export files
extern std::string szLastDirIniPath;            // "tolvex.ini": the last data folder
extern std::string szMofsPath;                  // "mofs.dat"
extern std::string szWormChainMofsPath;         // "~WormChain_mofs.dat"
extern std::string szSoundError;                // "sounds/error.wav" and the seven after it
extern std::string szSoundInfo;
extern std::string szSoundQuestion;
extern std::string szSoundFitDone;
extern std::string szSoundHi;
extern std::string szSoundBye;
extern std::string szSoundOk;
extern std::string szSoundBeer;
extern std::string szViscosityTablePath;        // "viscosity.dat"
extern std::string szDensityTablePath;          // "density.dat"
extern std::string szSNonidPath;                // "snonid.dat"
extern std::string szDNonidPath;                // "dnonid.dat"
extern std::string szDistribDatPath;            // temp folder + "distrib.dat"
extern std::string szBoundaryFractsPath;        // temp folder + "ppBoundaryFracts.dat"
extern std::string szNonIdCtotTablePath;        // temp folder + "ppNonIdCtotTable.dat"
extern std::string szIntegrationRangeFilePath;  // "integratrangefile.txt"
extern std::string szIntegrationRangeFilePath2; // the same path, a second copy
