// Sorting a float array with a companion array, and projecting (x, y, z) triples onto their axes.
#pragma once

// arr[1..n] sorted ascending by quicksort (median of three; partitions of at most 7 elements by straight
// insertion, which keeps equal values in their order there); brr[1..n] rearranged by the same permutation.
void sort2(int n, float* arr, float* brr);

// xu[1..nx] the distinct values of x[1..n] ascending and zx[k] the largest z of the triples with x = xu[k];
// yu[1..ny] and zy likewise for y. The inputs are unchanged; the caller sizes the outputs for n values. True.
bool ProjectMaximumOntoAxes(int n, const float* x, const float* y, const float* z, int* nx, float* xu,
                            float* zx, int* ny, float* zy, float* yu);
