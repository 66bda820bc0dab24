// The transfer block of the planning tool's parameter dialog: the settings of planning/kiva_settings.h and
// planning/kiva_parameters.h as the texts of its edits and the states of its checks and radios, written into
// the block, checked and read back. The dialog itself (TimeToEQPBox) is in planning/kiva_dialog.h.
#pragma once

#include <string>

#include "planning/kiva_parameters.h"
#include "planning/kiva_settings.h"

// Transfer block of the dialog: the texts of its 24 edits (at most 14 characters typed each) and the states
// of its 11 check boxes and radios. The controls bound to a setting keep their text or state at that
// setting's entry of kKivaSettings; three radios show the opposite of a switch, and check 640 means one of
// two switches.
struct TKivaTransfer {
    std::string aszText[kKivaSettingsCount]; // edit texts, by entry
    bool abState[kKivaSettingsCount] = {};   // check and radio states, by entry
    bool bInitialEq = false; // 832 radio: start from equilibrium at slot 1 (not bContinueHistory)
    bool bUseS1 = false;     // 621 radio: species 1 given by s (not bKivaUseFf01)
    bool bUseS2 = false;     // 624 radio: species 2 given by s (not bKivaUseFf02)
    bool bCheck640 = false;  // 640 check: bLoadNewHistory in the planning tool, bRunGivenSpeedFile otherwise
};

// Empties the texts and clears the states of the block.
void InitKivaTransfer(TKivaTransfer& buffer);

// The entry's control is an edit (it has a format) or a check box; its index in kKivaSettings.
bool KivaEntryIsEdit(const KivaSettingEntry& e);
bool KivaEntryIsCheck(const KivaSettingEntry& e);
int KivaEntryIndex(const KivaSettingEntry& e);

// The solvent values and the vbar of the species where the planning tool has none of its own yet, from the
// analysis (buffer density and viscosity, vbar); species 2 takes the vbar of species 1; without loaded scans
// the extrapolation of given data is off.
void FillInKivaSolvent();

// The settings into the block: each edit its value in its format (hours or tenfold where its entry says so),
// each check its switch, the radios the opposite of their switches; check 640 shows bLoadNewHistory in the
// planning tool (bPlanningTool), bRunGivenSpeedFile otherwise.
void WriteKivaTransfer(TKivaTransfer& t, bool bPlanningTool);

// Every text of the block is a number whose value (in the setting's unit; counts rounded down; a meniscus
// entry above the bottom read as a filling volume, which must fit in the column) lies inside its setting's
// range, and the meniscus lies inside the cell (at most kKivaLongestColumn above the bottom).
bool KivaTransferIsValid(const TKivaTransfer& t);
// The control of the first text that the close check refuses; 0 when all pass.
int FirstInvalidKivaControl(const TKivaTransfer& t);

// The block back into the settings after KivaTransferIsValid passed it. The initial speed is read only when
// the run starts from equilibrium (radio 832); a new number of step parameters releases pfBestStepParams.
void ReadKivaTransfer(const TKivaTransfer& t, bool bPlanningTool);

// The first n for which the temp folder holds no "<pattern with n, n>" (a printf pattern of two %d, e.g.
// "folder%d/file%d.txt"), as that path.
std::string FreeNumberedPath(const char* pszPattern);
