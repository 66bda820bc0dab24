// Writers of a planning result: the deviation-from-equilibrium table, the simulated profiles as scan files,
// the speed steps with their speed course and a copy of the planning parameters, and the instrument
// equilibrium method. They never ask anything; a file that cannot be created is reported
// ("\n\aAttention: could not open %s", not fatal) and skipped. Folders are the directory part of the given
// path (up to its last '/').
#pragma once

class CApproachToEqSim;

// folderOf's folder + name's file name: one "%f\t%f\t%f\n" row (h, rms, max deviation) per time point
// 1..nTimePoints - 1, then the line "not reached" when the rms deviation never fell below the target.
bool WriteDeltaEQFile(const CApproachToEqSim* sim, const char* folderOf, const char* name);
// "00001.R00" ... for every time point, "eq.R00" (the equilibrium profile), "initial<d>.R00" when the
// settings continue a history or start from an initial speed, "initial_speedsteps.txt" with a history.
bool WriteSimulatedScans(const CApproachToEqSim* sim, const char* folderOf);
// The own steps ("%f\t%f\t%f" rows, the last without line break), "<stem>_rpmtimecourse<ext>" (the speed
// course) and "simparams<ext>" (a byte copy of the planning parameter file). The text-editor flag is not used
// here (no editor is started).
bool WriteRpmTimeCourse(const CApproachToEqSim* sim, const char* path, bool openInEditor);
// Rows "%f\t%f" (h, rpm) of the speed course: (0, 0), the end of the first ramp, then start and end of each
// later ramp; the last row without line break; empty without own steps.
bool WriteSpeedCourseFile(const CApproachToEqSim* sim, const char* path, bool openInEditor);
// The own steps as an instrument equilibrium method at path with its extension replaced by "EQU".
bool WriteSimEQUMethod(const CApproachToEqSim* sim, const char* path, float scanCycleTime, int temperature,
                       int finalScans, int maxScansPerStep, bool writeSpeedSteps);
