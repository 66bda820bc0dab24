/*
 * Fills the global path strings by appending fixed names to the program folder, and prepares the
 * temp folder and "tolvex.ini" on disk. SetProgramFolder has to run first, since SetupProgramPaths
 * builds on the folder it stores. Names are joined without a separator, so the folder must already
 * end in '/'. Failures here do not stop start-up.
 */
#include "app/program_paths.h"

#include <cstdio>

#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "platform/services.h"

void SetProgramFolder(const std::string& programFolder)
{
    szProgramFolder = programFolder;
    szParamsIniPath = szProgramFolder + "tolvexparams.ini";
    szLammParamsIniPath = szProgramFolder + "tolvexlammparams.ini";
    szSimAppEqParamsIniPath = szProgramFolder + "tolvexsimappeqparams.ini";
}

void SetupProgramPaths()
{
    // The sibling program is only reported missing when it is started.
    szBrimletExePath = szProgramFolder + "brimlet";
    (void)FileExists(szBrimletExePath);

    szTempFolder = szProgramFolder + "temp";
    // Creation is tried only when the folder is missing, and the box appears only when that
    // attempt fails too.
    if (!FolderExists(szTempFolder) && !CreateFolder(szTempFolder))
        MessageBox(nullptr, "could not create " + szTempFolder, "ERROR", TBoxButtons::Ok);
    // The slash is added after the folder checks and before the temp file paths further down,
    // which rely on it.
    szTempFolder += "/";

    szLastDirIniPath = szProgramFolder + "tolvex.ini";
    if (!FileExists(szLastDirIniPath)) {
        if (std::FILE* f = std::fopen(szLastDirIniPath.c_str(), "w")) {
            // The folder's trailing '/' matters: LoadLastDirectory drops whatever follows the last
            // folder part of this line.
            std::fputs(szProgramFolder.c_str(), f);
            std::fclose(f);
        }
    }

    szMofsPath = szProgramFolder + "mofs.dat";
    szWormChainMofsPath = szProgramFolder + "~WormChain_mofs.dat";
    szSoundError = szProgramFolder + "sounds/error.wav";
    szSoundInfo = szProgramFolder + "sounds/info.wav";
    szSoundQuestion = szProgramFolder + "sounds/question.wav";
    szSoundFitDone = szProgramFolder + "sounds/fitdone.wav";
    szSoundHi = szProgramFolder + "sounds/hi.wav";
    szSoundBye = szProgramFolder + "sounds/bye.wav";
    szSoundOk = szProgramFolder + "sounds/ok.wav";
    szSoundBeer = szProgramFolder + "sounds/beer.wav";
    szViscosityTablePath = szProgramFolder + "viscosity.dat";
    szDensityTablePath = szProgramFolder + "density.dat";
    szSNonidPath = szProgramFolder + "snonid.dat";
    szDNonidPath = szProgramFolder + "dnonid.dat";
    szDistribDatPath = szTempFolder + "distrib.dat";
    szBoundaryFractsPath = szTempFolder + "ppBoundaryFracts.dat";
    szNonIdCtotTablePath = szTempFolder + "ppNonIdCtotTable.dat";
    szIntegrationRangeFilePath = szProgramFolder + "integratrangefile.txt";
    szIntegrationRangeFilePath2 = szIntegrationRangeFilePath;
}
