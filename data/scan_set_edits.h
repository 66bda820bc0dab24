// Edits of the loaded scan set as a whole and the writers of raw data under new names: averaged,
// pseudo-absorbance, aligned, split six-channel and rotor-stretch-corrected scans, the raw data set saved
// under speed/wavelength names or with a prefix, and one scan with a point removed.
//
// Files go into the data folder (the folder of szTmpParsPath) unless a path is chosen; each is written by
// WriteScanFile with the scan's header and time-stamp tag. Intensity scans are written in the column order of
// their files (the loader's exchange of signal and third column undone), so that a saved set reloads as it
// was. The writers that refuse light-scattering data return the refusal for the caller to show.
#pragma once

#include <functional>
#include <string>

#include "data/raw_data_transforms.h" // TScanEditResult

// The speed/wavelength stem of a stored scan name ("00012.RA1" at 20000 rpm and 280 nm -> "20k280_0012";
// "tcorr_00012.RA1" -> "tcorr_20k280_012"). Only characters the name has are used. W scans (bRadiusScan)
// give the radius held in the wavelength field in thousandths of a cm with four digits.
std::string RenamedRawDataStem(const std::string& name, float fRotorSpeed, float fWavelength, bool bRadiusScan);

// Pseudo-absorbance of one intensity point: log10(third / signal), 10.0 unless both are above 0.
float PseudoAbsorbanceOf(float signal, float third);

// Command 231: intensity scans as absorbance files (extension mark 'a', type R or W); stops at the first scan
// whose extension has no intensity mark. True when every scan was written.
bool SaveIntensityAsAbsorbance();
// Command 289: the signal ('S' stem) and the third column ('R' stem) as two absorbance sets of
// log10(1000 / value) (10.0 for values not above 0).
bool SaveIntensityAsPseudoAbsorbance();
// Command 220: the loaded (aligned) interference scans, stem 'a' + the scan's stem (old convention: the
// chosen stem), in the chosen folder.
void WriteAlignedScans(const std::string& chosenPath);

// Drops every point with rmin <= r <= rmax from every scan (bDataChanged set); nothing more when rmax < rmin
// or the region leaves scan 1's radii. Rebuilds the grid and clamps the fit limits that are set.
void ExcludeRadialRegion(float rmin, float rmax);

// Writes the inner ("i"), middle ("m") and outer ("o") sections of every scan, cut at a and b (cm); neighbouring
// sections share their boundary point. A section without points is not written; interference data are aligned
// at each section's middle first.
void SplitSixChannelScans(float a, float b);

// The middle radius of scan 1, where the rotor-stretch shift keeps the field (0 without scans).
float RotorStretchReferenceRadius();

// Writes every scan shifted by -m (rpm/1000)^2 cm, named by its recorded seconds, into the folder of
// outputPath, and moves the auxiliary parameter file there; with bMaintainField the header speed keeps the
// field at RotorStretchReferenceRadius; with bRenameScans the stored scan names become the new names.
TScanEditResult WriteStretchShiftedScans(float m, const std::string& outputPath, bool bMaintainField,
                                         bool bRenameScans);

// The raw data set in the folder of chosenPath (the auxiliary parameter file moves there): under
// speed/wavelength names, where a second scan that maps to a name already written is written only when
// mayOverwrite(path) agrees, or each stem behind the chosen stem.
TScanEditResult WriteRawDataRenamed(const std::string& chosenPath,
                                    const std::function<bool(const std::string& path)>& mayOverwrite);
TScanEditResult WriteRawDataPrefixed(const std::string& chosenPath);

// Rewrites the file of scan `scan` (1-based load index) without point `point`; without bKeepName under the
// stem + "_mod" (the stored name and file-list path follow). The loaded set is unchanged. False when the
// indices are out of range or the file could not be written.
bool SaveModifiedScan(int scan, int point, bool bKeepName);

// The description of SaveModifiedScan: "<description>_modified from <name>" below 50 characters, else
// "_modified from <name>".
std::string ModifiedScanDescription(const std::string& description, const std::string& name);
