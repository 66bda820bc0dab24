// Light-scattering (dlsdat) files: one measurement per file.
//
//   line 1   title
//   line 2   marker and seven numbers: "A" (rows hold g(2)-1) or "C" (rows hold g(2)), temperature (C), time of
//            the measurement in a series (s), count rate (cps), refractive index, viscosity (P), scattering
//            angle (degrees), laser wavelength (m)
//   rows     lag time (s) and correlation value; a line beginning with "0" ends the data
//
// In memory the lag times are log10 seconds and the values are the field autocorrelation g(1) unless the
// intensity autocorrelation g(2)-1 is kept; arrays are 1-based (numerics/nrutil.h vector).
#pragma once

#include <cstdint>
#include <string>

struct DlsHeader {
    char szTitle[100];       // line 1 as kept, at most 99 characters
    float fTemperature;      // C
    double dTime;            // s, time of the measurement within a series
    float fCountRate;        // counts per second
    float fRefractiveIndex;  // of the solvent
    float fViscosity;        // of the solvent, Poise
    float fScatteringAngle;  // degrees
    float fWavelength;       // laser wavelength, m
    int32_t nPoints;         // correlation points kept
    char bFieldAcf;          // 1: values are g(1); 0: g(2)-1
};

// ---- DlsState ----
extern char bDlsTimesLinear; // the writer's times are seconds (else log10 seconds); set only by converters
extern DlsHeader* pDlsHeaders; // [1..nScans] headers of the loaded measurements, or null (released with the set)

// Reads a dlsdat file: new arrays *times (log10 s) and *values of *nPoints points, every row kept (the data end
// at a line beginning with "0", a line whose first word is no number, or the end of the file). With keepG2
// the values stay g(2)-1, else they become g(1); marker C rows are g(2) and lose 1 first. Sets bDlsData once
// the marker is accepted. Returns 0 (no arrays) for a null argument; and, with the reason in *problem when
// given, for a path that names a folder or a file that cannot be opened (ReadWholeFile's reason), a last line
// cut off inside its row (a lag time without its value, or a value shorter than the one above it: "line N
// ends inside its row (cut off)"), a file that is empty or without a line break, a marker other than A or C,
// a header number that is not finite or out of range (temperature above -273.15 C and up to 1000 C, time
// 0..1e12 s, count rate 0..1e30 cps, refractive index 1..5, viscosity above 0 up to 1e4 P, angle above 0 up
// to 180 degrees, wavelength above 0 up to 1e-4 m: "the %s (%g%s) is out of range" / "... is not a finite
// number"), or a row that is not two numbers each a word of its own ("line N: value "5.0x000e-01" is not a
// number", "line N holds 4 entries where a row holds 2 ..."), whose numbers are not finite or whose lag
// time is not positive ("line N ...").
int ReadDlsFile(const char* path, DlsHeader* header, int* nPoints, float** times, float** values, bool keepG2,
                std::string* problem = nullptr);

// Writes a dlsdat file of the points x[1..n] (times: log10 s, or s while bDlsTimesLinear) and y[1..n], the
// values unchanged. A file that cannot be created gives "\n\aAttention: could not open %s" (ShowError, not
// fatal) and false; a value above 1 gives "please check DLSDAT format - should be g(2)-1" after the file is
// complete (it is written all the same).
bool WriteDlsArrays(const char* path, int n, float* times, float* values, const char* title, float temperature,
                    long time, float countRate, float refractiveIndex, float viscosity, float angle,
                    float wavelength, char bFieldAcf);
class CCurve;
bool WriteDlsFile(const char* path, const CCurve& curve, const char* title, float temperature, long time,
                  float countRate, float refractiveIndex, float viscosity, float angle, float wavelength,
                  char bFieldAcf);
// One measurement with the constants of its header; title null: the header's title.
bool WriteDlsMeasurement(const char* path, int n, float* times, float* values, const char* title,
                         const DlsHeader& header);

// g(1) -> g(2)-1 (signed square) and back (signed square root, 0 for 0 or not a number), values[1..n].
// False, nothing changed, when the data are already of the target kind.
bool ConvertFieldToIntensityAcf(int n, float* values, DlsHeader& header);
bool ConvertIntensityToFieldAcf(int n, float* values, DlsHeader& header);
