// Converters of light-scattering instrument exports into dlsdat files (data/dls_file.h).
//
// Each reads one export (text), converts its units (microseconds, milliseconds, nanometres, Angstrom,
// centipoise, kelvin, kilohertz) into the dlsdat header (temperature C, time s, count rate cps, refractive
// index, viscosity P, angle degrees, wavelength m), the lag times in s and the intensity autocorrelation
// g(2)-1, and writes the rows sorted by lag time. Constants that an export lacks are arguments (wavelengths
// already in m). A converter returns the number of files written (1 for the single-file ones), or 0 when the
// export cannot be read or lacks a keyword or section it needs, or a measurement has no channel or more than
// kDlsMaxChannels channels; then nothing is written. A multi-file converter stops at the first file that
// cannot be written, keeping those written before (and returns 0). Rows read up to an empty line stop after
// kDlsMaxChannels points.
#pragma once

constexpr int kDlsMaxChannels = 1000;

// PhotoCor runtime report: "Temperature, C", "Viscosity, cP", "Refractive index", "Laser wavelength, nm",
// "Scatteting angle, deg", "Mean signal intensity, Hz", "Sample time, s", "Number of channels", each
// followed by ':' and the number; channel m is "ARG[m] = " (in sample times) and "ACF[m] = " (g(2)-1).
// Empty title, time 1 s.
int ConvertDlsPhotoCorExport(const char* exportPath, const char* outputPath);

// Wyatt Dynamics 7 (commas read as blanks) and Protein Solutions 99 version 6.2.05: the rows after the first
// line holding "Coef" (else after line 1), lag time in microseconds and g(2). Empty title, time 0, count 1.
int ConvertDlsWyattExport(const char* exportPath, const char* outputPath, float temperature,
                          float refractiveIndex, float viscosity, float angle, float wavelength);
int ConvertDlsPS99v6Export(const char* exportPath, const char* outputPath, float temperature,
                           float refractiveIndex, float viscosity, float angle, float wavelength);

// Protein Solutions 99 version 5.20.05: the results table after "SOS" (17 numbers per row: time, ...,
// temperature (14th), count rate (15th)) up to the first 'M'; measurement k follows "Measurement number k"
// (26 characters on) as `channels` pairs of lag time (s) and g(2). Files "00001.dlsdat", ... in the folder of
// outputPath, titled with the export's path; angle 90 degrees, wavelength 808.3 nm.
int ConvertDlsPS99v5Export(const char* exportPath, const char* outputPath, float refractiveIndex,
                           float viscosity, int channels);

// Protein Solutions 99 version 5.26.38: wavelength ("Laser Wavelength (A)   =", Angstrom) and angle
// ("Scattering Angle (deg) ="), the results table after "SOS" up to the first '-' (11 numbers per row: time
// 2nd, temperature 8th, count rate 9th), the channels 18 characters after "Coefficients (Ave)" (lag time, one
// g(2) per measurement, their average). "average.dlsdat" with the mean time, temperature and count rate,
// and with timeCourse also "00001.dlsdat", ... per measurement, in the folder of outputPath.
int ConvertDlsPS99v526Export(const char* exportPath, const char* outputPath, float refractiveIndex,
                             float viscosity, int channels, bool timeCourse);

// Protein Solutions Dynamics version 4: every "Measurement number k" as for version 5.20.05, written with
// the time k s and count rate 1, and "average.dlsdat" of their mean g(2)-1 (time 0).
int ConvertDlsPSv4Export(const char* exportPath, const char* outputPath, float temperature,
                         float refractiveIndex, float viscosity, float angle, float wavelength, int channels);

// ALV-5000: the time of day after "Time" (hh:mm:ss after the first double quote), "Temperature " (K),
// "Viscosity " (cP), "Index", "Wavelength " (nm), "Angle " and "MeanCR0 " (kHz), each the number after the
// first tab that follows; the rows (lag time in ms, g(2)-1) after the line holding "Lag [ms]" (else
// "Correlation") up to an empty line. Empty title.
int ConvertDlsAlvExport(const char* exportPath, const char* outputPath);

// BIC exports as a sequence of numbers: count rate (2nd), channels (7th; the 3.19 export adds the 21st),
// angle (9th), wavelength nm (10th), temperature K (11th), viscosity cP (12th), refractive index (14th),
// baseline (23rd); pairs of lag time (microseconds) and raw correlation (divided by the baseline, minus 1)
// from the 38th (3.19) or 24th (DOS) number. The 3.19 export is titled "sample: %s, operator: %s, %s, %s"
// with the four lines after the data; the DOS export has an empty title. Time 0.
int ConvertDlsBicExport(const char* exportPath, const char* outputPath);
int ConvertDlsBicDosExport(const char* exportPath, const char* outputPath);

// Two columns of numbers: lag time in units of `unit` seconds and the raw correlation (divided by the
// baseline count rate, minus 1); or, for the g(2)-1 form, lag time in microseconds and g(2)-1. Empty title.
int ConvertDlsTwoColumnExport(const char* exportPath, const char* outputPath, float unit, float baseline,
                              float temperature, float time, float countRate, float refractiveIndex,
                              float viscosity, float angle, float wavelength);
int ConvertDlsTwoColumnG2Export(const char* exportPath, const char* outputPath, float temperature, float time,
                                float refractiveIndex, float viscosity, float angle, float wavelength);
