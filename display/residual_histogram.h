// The histogram of the residuals of the loaded scans inside the fit limits, with the normal curve of the same
// rmsd fitted to it.
#pragma once

// Histogram of the residuals inside the fit limits over +-5 rmsd: at least 11 bins (odd), about one per
// 1000 residuals (100 for absorbance data). Each requested array (null: not wanted) is a new 1-based
// vector(1, n) that the caller frees with free_vector(p, 1, n): bin centres, left and right bar edges,
// counts, and the normal curve of the same rmsd fitted to the counts by least squares; pfPercentage the
// misfit of that curve in per cent. Returns n; 0 (nothing allocated) without residuals or for light-
// scattering data, 1 when there are too few residuals (each array one 0).
int ComputeResidualHistogram(float** ppfCentres, float** ppfLeft, float** ppfRight, float** ppfCounts,
                             float** ppfNormal, float* pfPercentage);
