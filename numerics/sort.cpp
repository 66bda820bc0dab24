/*
 * Sorts a pair of float arrays in place by the first one, and uses that to reduce (x, y, z)
 * triples to the largest z at each distinct x and each distinct y. ProjectMaximumOntoAxes runs
 * ProjectOnto once per axis. ProjectOnto works on copies, lets sort2 bring equal abscissae
 * together and then collapses each group in one pass. Arrays count from 1.
 */
#include "numerics/sort.h"

#include "numerics/error_box.h"
#include "numerics/nrutil.h"

#include <utility>

// Quicksort after Numerical Recipes 8.2 (sort2), carrying brr along.
void sort2(int n, float* arr, float* brr) {
    const int kInsertion = 7; // partitions of at most this many elements are finished by straight insertion
    const int kStack = 50;    // pending partitions, two entries each; the smaller part is sorted first
    if (n < 2) return;
    int* stack = ivector(1, kStack);
    int top = 0;
    int ir = n;
    int l = 1;
    for (;;) {
        // The range l = 1, ir = 7 still goes to insertion; l = 1, ir = 8 is partitioned.
        if (ir - l < kInsertion) {
            for (int j = l + 1; j <= ir; ++j) {
                const float a = arr[j];
                const float b = brr[j];
                int i = j - 1;
                for (; i >= l; --i) {
                    if (arr[i] <= a) break;
                    arr[i + 1] = arr[i];
                    brr[i + 1] = brr[i];
                }
                arr[i + 1] = a;
                brr[i + 1] = b;
            }
            if (top == 0) break;
            ir = stack[top];
            l = stack[top - 1];
            top -= 2;
        } else {
            // The middle element moves to l + 1, and the three exchanges below leave arr[l] <=
            // arr[l + 1] <= arr[ir], so the median becomes the partitioning value: 9, 5, 2 turn
            // into 2, 5, 9.
            const int k = (l + ir) >> 1;
            std::swap(arr[k], arr[l + 1]);
            std::swap(brr[k], brr[l + 1]);
            if (arr[l] > arr[ir]) {
                std::swap(arr[l], arr[ir]);
                std::swap(brr[l], brr[ir]);
            }
            if (arr[l + 1] > arr[ir]) {
                std::swap(arr[l + 1], arr[ir]);
                std::swap(brr[l + 1], brr[ir]);
            }
            if (arr[l] > arr[l + 1]) {
                std::swap(arr[l], arr[l + 1]);
                std::swap(brr[l], brr[l + 1]);
            }
            int i = l + 1;
            int j = ir;
            const float a = arr[l + 1]; // partitioning value
            const float b = brr[l + 1];
            for (;;) {
                do
                    ++i;
                while (i < ir && arr[i] < a);
                do
                    --j;
                while (j > l && arr[j] > a);
                if (j < i) break;
                std::swap(arr[i], arr[j]);
                std::swap(brr[i], brr[j]);
            }
            // The partitioning value takes its final place j, so neither remaining range, l..j - 1
            // or i..ir, contains it.
            arr[l + 1] = arr[j];
            arr[j] = a;
            brr[l + 1] = brr[j];
            brr[j] = b;
            top += 2;
            if (top > kStack) {
                ShowError("NSTACK too small in sort2.", 0);
                break; // unreachable for any array the program sorts: the stack depth stays below log2(n)
            }
            // The longer range waits on the stack and the shorter one is worked on next, which
            // bounds the stack depth.
            if (ir - i + 1 >= j - l) {
                stack[top] = ir;
                stack[top - 1] = i;
                ir = j - 1;
            } else {
                stack[top] = j - 1;
                stack[top - 1] = l;
                l = i;
            }
        }
    }
    free_ivector(stack, 1, kStack);
}

namespace {

// Distinct values of v[1..n] ascending in u[1..*count], with the largest z of each in zmax.
void ProjectOnto(int n, const float* v, const float* z, int* count, float* u, float* zmax) {
    *count = 0;
    if (n < 1) return;
    float* vs = vector(1, n);
    float* zs = vector(1, n);
    for (int i = 1; i <= n; ++i) {
        vs[i] = v[i];
        zs[i] = z[i];
    }
    sort2(n, vs, zs);
    int k = 0;
    for (int i = 1; i <= n; ++i) {
        // k == 0 opens the first group, when there is no u[k] to compare with. v = 2, 1, 2 with z
        // = 5, 3, 8 gives u = 1, 2 and zmax = 3, 8.
        if (k == 0 || vs[i] > u[k]) {
            ++k;
            u[k] = vs[i];
            zmax[k] = zs[i];
        } else if (zs[i] > zmax[k]) {
            zmax[k] = zs[i];
        }
    }
    *count = k;
    free_vector(zs, 1, n);
    free_vector(vs, 1, n);
}

} // namespace

// Mind the argument order: zx follows xu, but zy comes before yu.
bool ProjectMaximumOntoAxes(int n, const float* x, const float* y, const float* z, int* nx, float* xu,
                            float* zx, int* ny, float* zy, float* yu) {
    ProjectOnto(n, x, z, nx, xu, zx);
    ProjectOnto(n, y, z, ny, yu, zy);
    return true;
}
