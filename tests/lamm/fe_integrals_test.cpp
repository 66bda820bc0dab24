// Finite-element integrals against Gauss-Legendre quadrature of the hat-function products.
//
// The quadrature evaluates the hats pointwise on each element of a random non-uniform grid; with 8
// points per element it is exact for the polynomials of degree <= 15 met here (at most degree 5), so
// the closed forms must agree with it to rounding (1e-12 relative).
#include "lamm/fe_integrals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Gauss-Legendre nodes and weights on [-1, 1] by Newton iteration on P_n (Numerical Recipes gauleg).
void GaussLegendre(int n, std::vector<double>& x, std::vector<double>& w) {
    // Fills x and w with n entries each, counted from 0. The start values fall with i, so the
    // nodes run from near 1 down towards -1, and each root is found on its own without using the
    // symmetry of the rule.
    x.assign(n, 0.0);
    w.assign(n, 0.0);
    for (int i = 0; i < n; ++i) {
        // Start value close enough to the i-th root for Newton to settle on that root and not a
        // neighbour: for n = 8, i = 0 it is cos(0.2772) = 0.9618, against the root 0.9603.
        double z = std::cos(M_PI * (i + 0.75) / (n + 0.5));
        double pp = 0.0;
        for (int it = 0; it < 100; ++it) {
            double p1 = 1.0, p2 = 0.0;
            // Three-term recurrence j P_j = (2j - 1) z P_(j-1) - (j - 1) P_(j-2). After the loop
            // p1 holds P_n(z) and p2 holds P_(n-1)(z), the two values the derivative below needs.
            for (int j = 1; j <= n; ++j) {
                const double p3 = p2;
                p2 = p1;
                p1 = ((2.0 * j - 1.0) * z * p2 - (j - 1.0) * p3) / j;
            }
            // P_n' from P_n and P_(n-1). The division is sound because the roots lie strictly
            // between -1 and 1.
            pp = n * (z * p1 - p2) / (z * z - 1.0);
            const double dz = p1 / pp;
            z -= dz;
            // The limit is about the spacing of doubles just below 1, so the iteration runs to
            // full precision; the cap of 100 ends it if the step keeps flickering at rounding
            // level.
            if (std::fabs(dz) < 1e-16) break;
        }
        x[i] = z;
        // These weights sum to 2, the length of [-1, 1], which is why Quadrature multiplies them
        // by half the element length.
        w[i] = 2.0 / ((1.0 - z * z) * pp * pp);
    }
}

// A 1-based grid: r[1..n], r[0] unused.
struct Grid {
    std::vector<double> r;
    int n() const { return int(r.size()) - 1; }
    // Points into the vector, so it holds only while the grid lives and r is not resized. Index 1
    // is the first node, as the integrals expect.
    const double* p() const { return r.data(); }
};

// Draws n - 1 gaps between 0.3 and 1.7 and scales them to add up to hi - lo, so nodes strictly
// increase and neighbouring gaps differ by a factor of at most about 5.7. The fixed seed repeats
// the same grid on each run. Needs n >= 2, since with a single node there is no gap to scale.
Grid RandomGrid(int n, double lo, double hi, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.3, 1.7);
    std::vector<double> gaps(n - 1);
    double total = 0.0;
    for (double& g : gaps)
        total += (g = u(gen));
    Grid g;
    g.r.assign(n + 1, 0.0);
    g.r[1] = lo;
    for (int i = 2; i <= n; ++i)
        g.r[i] = g.r[i - 1] + gaps[i - 2] * (hi - lo) / total;
    // The running sum reaches hi only to rounding; this sets the last node exactly.
    g.r[n] = hi;
    return g;
}

// Hat i and its derivative at radius x inside element e (x in [r_e, r_e+1]).
double Hat(const Grid& g, int i, int e, double x) {
    // On element e just the hats of its two end nodes differ from 0. With p = 6, q = 6.2 and x =
    // 6.05, hat e is 0.75 and hat e + 1 is 0.25. The caller must pass an x that lies in e, as this
    // is not checked.
    const double p = g.r[e], q = g.r[e + 1];
    if (i == e) return (q - x) / (q - p);
    if (i == e + 1) return (x - p) / (q - p);
    return 0.0;
}
// The slope is constant within an element and jumps at the nodes, so the element number decides
// the value and no radius is needed.
double HatSlope(const Grid& g, int i, int e) {
    const double h = g.r[e + 1] - g.r[e];
    if (i == e) return -1.0 / h;
    if (i == e + 1) return 1.0 / h;
    return 0.0;
}

// Sum over all elements of the 8-point rule of f(x, e).
double Quadrature(const Grid& g, const std::function<double(double, int)>& f) {
    // The rule is applied element by element because the hats have kinks at the nodes; a rule
    // spanning a kink would lose its exactness. A grid with fewer than two nodes has no element
    // and gives 0.
    std::vector<double> x, w;
    GaussLegendre(8, x, w);
    double sum = 0.0;
    for (int e = 1; e < g.n(); ++e) {
        // Maps the rule from [-1, 1] to the element: x becomes mid + half x, and half is also the
        // factor by which lengths shrink.
        const double mid = 0.5 * (g.r[e] + g.r[e + 1]), half = 0.5 * (g.r[e + 1] - g.r[e]);
        for (size_t k = 0; k < x.size(); ++k)
            sum += w[k] * half * f(mid + half * x[k], e);
    }
    return sum;
}

// Node-interpolated function value at x in element e.
double Interp(const Grid& g, const std::vector<double>& v, int e, double x) {
    // Linear between the nodes and equal to v at them. v is 1-based like the grid.
    return v[e] * Hat(g, e, e, x) + v[e + 1] * Hat(g, e + 1, e, x);
}

void ExpectClose(double got, double want, double rel, const std::string& what) {
    // A relative tolerance around 0 would have zero width, so an expected 0 is compared exactly.
    // Closed forms must therefore return a true 0, not a rounding residue, for hats that share no
    // element.
    if (want == 0.0)
        EXPECT_EQ(got, 0.0) << what;
    else
        EXPECT_NEAR(got, want, rel * std::fabs(want)) << what;
}

struct PairCase {
    const char* name;
    double (*closed)(const double*, int, int, int);
    // A std::function rather than a plain pointer, because the frame integrand captures rho.
    std::function<double(const Grid&, int, int, double, int)> integrand; // (grid, i, j, x, element)
};

} // namespace

TEST(FeIntegrals, PairIntegralsEqualQuadratureOnNonUniformGrid) {
    const Grid g = RandomGrid(9, 5.9, 7.2, 17u);
    const int n = g.n();
    // Frame velocity: rho_k = r_k at interior nodes, 0 at both ends.
    std::vector<double> rho(g.r);
    // With rho_k = r_k the interpolated velocity equals x on inner elements. On the first and last
    // element it instead ramps between 0 and the neighbouring radius, so the frame integrals there
    // need forms of their own.
    rho[1] = rho[n] = 0.0;
    // In the sedimentation integrand the slope belongs to i, in the frame integrand to j. Neither
    // matrix is symmetric, so swapping the indices is an error these cases detect.
    const PairCase cases[] = {
        {"mass", fe_mass,
         [](const Grid& gr, int i, int j, double x, int e) {
             return x * Hat(gr, i, e, x) * Hat(gr, j, e, x);
         }},
        {"stiffness", fe_stiffness,
         [](const Grid& gr, int i, int j, double x, int e) {
             return x * HatSlope(gr, i, e) * HatSlope(gr, j, e);
         }},
        {"sedimentation", fe_sedimentation,
         [](const Grid& gr, int i, int j, double x, int e) {
             return x * x * HatSlope(gr, i, e) * Hat(gr, j, e, x);
         }},
        {"frame", fe_frame,
         [&rho](const Grid& gr, int i, int j, double x, int e) {
             return -x * Interp(gr, rho, e, x) * Hat(gr, i, e, x) * HatSlope(gr, j, e);
         }},
    };
    for (const PairCase& c : cases) {
        // Runs one index past both ends, and j two away from i, so that indices outside 1..n and
        // hats without a common element are checked to give exactly 0.
        for (int i = 0; i <= n + 1; ++i) {
            for (int j = i - 2; j <= i + 2; ++j) {
                const std::string what =
                    std::string(c.name) + " (" + std::to_string(i) + "," + std::to_string(j) + ")";
                const double want =
                    (i < 1 || i > n || j < 1 || j > n)
                        ? 0.0
                        : Quadrature(g, [&](double x, int e) { return c.integrand(g, i, j, x, e); });
                ExpectClose(c.closed(g.p(), n, i, j), want, 1e-12, what);
            }
        }
    }
    for (int i = 0; i <= n + 1; ++i) {
        const double want =
            (i < 1 || i > n) ? 0.0 : Quadrature(g, [&](double x, int e) { return x * Hat(g, i, e, x); });
        ExpectClose(fe_node_weight(g.p(), n, i), want, 1e-12, "node weight " + std::to_string(i));
    }
}

// The closed forms written out for the first, an interior and the last node (Lamm-equation FE
// literature form), as a second source next to the quadrature.
TEST(FeIntegrals, WrittenOutFormsAtEndsAndInterior) {
    const Grid g = RandomGrid(7, 6.0, 7.2, 5u);
    const int n = g.n();
    const double* r = g.p();
    // With seven nodes, node 4 touches neither the first nor the last element, so its frame
    // entries take the inner form, where the velocity is x.
    const int i = 4;
    // Example of a derivation, F_11: on the first element rho = r_2 phi_2 and phi_1' = -1/h, so
    // F_11 = (r_2/h) times the integral of x phi_1 phi_2. That integral is M_12 = (r_2^2 -
    // r_1^2)/12, and dividing by h = r_2 - r_1 leaves r_2 (r_1 + r_2)/12.
    struct Form {
        const char* name;
        double got, want;
    } forms[] = {
        {"M_ii", fe_mass(r, n, i, i), (r[i + 1] - r[i - 1]) * (r[i + 1] + r[i - 1] + 2 * r[i]) / 12},
        {"M_i,i+1", fe_mass(r, n, i, i + 1), (r[i + 1] * r[i + 1] - r[i] * r[i]) / 12},
        {"M_i,i-1", fe_mass(r, n, i, i - 1), -(r[i - 1] * r[i - 1] - r[i] * r[i]) / 12},
        {"A_ii", fe_stiffness(r, n, i, i),
         r[i] * (r[i + 1] - r[i - 1]) / ((r[i] - r[i - 1]) * (r[i + 1] - r[i]))},
        {"A_i,i-1", fe_stiffness(r, n, i, i - 1), -(r[i] + r[i - 1]) / (2 * (r[i] - r[i - 1]))},
        {"S_i,i-1", fe_sedimentation(r, n, i, i - 1),
         (r[i] * r[i] + 2 * r[i] * r[i - 1] + 3 * r[i - 1] * r[i - 1]) / 12},
        {"S_ii", fe_sedimentation(r, n, i, i), (r[i - 1] - r[i + 1]) * (r[i - 1] + r[i + 1] + 2 * r[i]) / 12},
        {"S_i,i+1", fe_sedimentation(r, n, i, i + 1),
         -(r[i] * r[i] + 2 * r[i] * r[i + 1] + 3 * r[i + 1] * r[i + 1]) / 12},
        {"w_1", fe_node_weight(r, n, 1), (r[2] * r[2] + r[1] * r[2] - 2 * r[1] * r[1]) / 6},
        {"w_N", fe_node_weight(r, n, n), r[n] * r[n] / 3 - r[n] * r[n - 1] / 6 - r[n - 1] * r[n - 1] / 6},
        {"w_i", fe_node_weight(r, n, i), (r[i + 1] - r[i - 1]) * (r[i + 1] + r[i - 1] + r[i]) / 6},
        {"F_11", fe_frame(r, n, 1, 1), r[2] * (r[1] + r[2]) / 12},
        {"F_12", fe_frame(r, n, 1, 2), -r[2] * (r[1] + r[2]) / 12},
        {"F_21", fe_frame(r, n, 2, 1), r[2] * (r[1] + 3 * r[2]) / 12},
        {"F_22", fe_frame(r, n, 2, 2), (2 * r[2] * r[3] + r[3] * r[3] - r[1] * r[2]) / 12},
        {"F_NN", fe_frame(r, n, n, n), -r[n - 1] * (r[n] + r[n - 1]) / 12},
        {"F_N,N-1", fe_frame(r, n, n, n - 1), r[n - 1] * (r[n] + r[n - 1]) / 12},
        {"F_N-1,N", fe_frame(r, n, n - 1, n), -r[n - 1] * (r[n] + 3 * r[n - 1]) / 12},
        {"F_N-1,N-1", fe_frame(r, n, n - 1, n - 1),
         (r[n] * r[n - 1] - 2 * r[n - 1] * r[n - 2] - r[n - 2] * r[n - 2]) / 12},
        {"F_i,i-1", fe_frame(r, n, i, i - 1),
         (3 * r[i] * r[i] + 2 * r[i] * r[i - 1] + r[i - 1] * r[i - 1]) / 12},
        {"F_ii", fe_frame(r, n, i, i), (r[i + 1] - r[i - 1]) * (r[i + 1] + r[i - 1] + 2 * r[i]) / 12},
        {"F_i,i+1", fe_frame(r, n, i, i + 1),
         -(3 * r[i] * r[i] + 2 * r[i] * r[i + 1] + r[i + 1] * r[i + 1]) / 12},
    };
    for (const Form& f : forms)
        ExpectClose(f.got, f.want, 1e-12, f.name);
}

// The hats sum to 1: each mass row sums to its node weight, the weights to int r dr = (r_n^2 - r_1^2)/2;
// and since sum_j phi_j' = 0 every stiffness row sums to 0.
TEST(FeIntegrals, PartitionOfUnityIdentities) {
    // n = 2 is a single element where both nodes are ends, and n = 3 has one interior node; the
    // larger sizes are mostly interior.
    for (int n : {2, 3, 12, 200}) {
        const Grid g = RandomGrid(n, 5.8, 7.3, 100u + n);
        double total = 0.0;
        for (int i = 1; i <= n; ++i) {
            double row = 0.0, stiff = 0.0;
            // At i = 1 and i = n this also asks for column 0 or n + 1, which adds 0, so the end
            // rows need no special case.
            for (int j = i - 1; j <= i + 1; ++j) {
                // Mirrored entries are compared exactly. A rewrite that evaluates (i,j) and (j,i)
                // in a different order of operations can fail here even if both are right to
                // rounding.
                EXPECT_EQ(fe_mass(g.p(), n, i, j), fe_mass(g.p(), n, j, i))
                    << "symmetry n=" << n << " i=" << i;
                row += fe_mass(g.p(), n, i, j);
                stiff += fe_stiffness(g.p(), n, i, j);
            }
            const double w = fe_node_weight(g.p(), n, i);
            EXPECT_NEAR(row, w, 1e-13 * w) << "n=" << n << " i=" << i;
            // The row sum is a cancellation to 0, so its error is measured against the diagonal
            // entry, the size of the terms that cancel.
            EXPECT_NEAR(stiff, 0.0, 1e-12 * fe_stiffness(g.p(), n, i, i)) << "n=" << n << " i=" << i;
            total += w;
        }
        // For radii 5.8 to 7.3 this is (53.29 - 33.64)/2 = 9.825, whatever the number of nodes.
        const double want = 0.5 * (g.r[n] * g.r[n] - g.r[1] * g.r[1]);
        EXPECT_NEAR(total, want, 1e-13 * want) << "n=" << n;
    }
}

TEST(FeIntegrals, DegenerateGridsGiveZero) {
    // A single node at 6.0 is first and last at once and has no neighbour: r[2] would lie beyond
    // the vector, so the integrals must return 0 without using it.
    const Grid one{{0.0, 6.0}};
    EXPECT_EQ(fe_mass(one.p(), 1, 1, 1), 0.0);
    EXPECT_EQ(fe_node_weight(one.p(), 1, 1), 0.0);
    EXPECT_EQ(fe_frame(one.p(), 1, 1, 1), 0.0);
    EXPECT_EQ(fe_stiffness(one.p(), 0, 1, 1), 0.0);
}

TEST(FeIntegrals, UniformTriplesEqualQuadrature) {
    const int n = 6;
    const double m = 6.0, h = 0.2;
    Grid g;
    g.r.assign(n + 1, 0.0);
    for (int i = 1; i <= n; ++i)
        g.r[i] = m + (i - 1) * h;
    for (int i = 0; i <= n + 1; ++i) {
        // For i = 0 and i = n + 1 this is a radius outside the grid, 5.8 and 7.2; the result must
        // still be 0, decided by the indices and n.
        const double ri = m + (i - 1) * h; // what the caller passes: the radius of the first index
        for (int j = i - 2; j <= i + 2; ++j) {
            const bool inside_ij = i >= 1 && i <= n && j >= 1 && j <= n;
            const double want_mass =
                inside_ij
                    ? Quadrature(g, [&](double x, int e) { return x * Hat(g, i, e, x) * Hat(g, j, e, x); })
                    : 0.0;
            ExpectClose(fe_uniform_mass(ri, h, n, i, j), want_mass, 1e-12, "uniform mass");
            // A triple is nonzero only when all three hats meet in one element. For (3,4,5) each
            // neighbouring pair overlaps, yet no element carries all three, so the expected value
            // is exactly 0.
            for (int k = j - 2; k <= j + 2; ++k) {
                const bool inside = inside_ij && k >= 1 && k <= n;
                const std::string what =
                    "(" + std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k) + ")";
                const double want_d = inside ? Quadrature(g,
                                                          [&](double x, int e) {
                                                              return x * HatSlope(g, i, e) *
                                                                     HatSlope(g, j, e) * Hat(g, k, e, x);
                                                          })
                                             : 0.0;
                // The slope belongs to i alone, so j and k can be exchanged here, whereas in the
                // diffusion triple above i and j can.
                const double want_s = inside ? Quadrature(g,
                                                          [&](double x, int e) {
                                                              return x * x * HatSlope(g, i, e) *
                                                                     Hat(g, j, e, x) * Hat(g, k, e, x);
                                                          })
                                             : 0.0;
                ExpectClose(fe_uniform_diffusion_triple(ri, h, n, i, j, k), want_d, 1e-12,
                            "diffusion triple " + what);
                ExpectClose(fe_uniform_sedimentation_triple(ri, h, n, i, j, k), want_s, 1e-12,
                            "sedimentation triple " + what);
            }
        }
    }
    // written-out forms at the first, an interior and the last node
    const double r1 = g.r[1], r3 = g.r[3], rn = g.r[n];
    // The squared slope 1/h^2 times the integral of x phi_1, which is h (3 r_1 + h)/6. With r_1 =
    // 6 and h = 0.2 the result is 18.2/1.2 = 15.17.
    ExpectClose(fe_uniform_diffusion_triple(r1, h, n, 1, 1, 1), (3 * r1 + h) / (6 * h), 1e-12, "D(1,1,1)");
    ExpectClose(fe_uniform_diffusion_triple(r3, h, n, 3, 3, 3), r3 / h, 1e-12, "D(i,i,i)");
    // Negative because the two slopes have opposite signs on the one element the hats share.
    ExpectClose(fe_uniform_diffusion_triple(r3, h, n, 3, 2, 2), -(3 * r3 - 2 * h) / (6 * h), 1e-12,
                "D(i,i-1,i-1)");
    ExpectClose(fe_uniform_sedimentation_triple(r1, h, n, 1, 1, 1), -(10 * r1 * r1 + 5 * r1 * h + h * h) / 30,
                1e-12, "S(1,1,1)");
    // The mirror image of S(1,1,1): replacing h by -h and reversing the sign turns one form into
    // the other.
    ExpectClose(fe_uniform_sedimentation_triple(rn, h, n, n, n, n), (10 * rn * rn - 5 * rn * h + h * h) / 30,
                1e-12, "S(N,N,N)");
    // The same element integral as S(1,1,1), taken from r_3 - h and with the slope of the
    // right-hand hat, hence positive. Putting r_3 - h for r_1 in 10 r_1^2 + 5 r_1 h + h^2 gives 10
    // r_3^2 - 15 r_3 h + 6 h^2.
    ExpectClose(fe_uniform_sedimentation_triple(r3, h, n, 3, 2, 2),
                (10 * r3 * r3 - 15 * r3 * h + 6 * h * h) / 30, 1e-12, "S(i,i-1,i-1)");
}

TEST(FeIntegrals, WeightedIntegralsEqualQuadrature) {
    const Grid g = RandomGrid(8, 6.0, 7.2, 23u);
    const int n = g.n();
    std::mt19937 gen(3u);
    std::uniform_real_distribution<double> u(0.5, 1.5);
    // Entry 0 of the factors is unused, like r[0].
    std::vector<double> eta(n + 1), beta(n + 1), ones(n + 1, 1.0);
    for (int k = 1; k <= n; ++k)
        eta[k] = u(gen), beta[k] = u(gen);
    for (int i = 0; i <= n + 1; ++i) {
        for (int j = i - 2; j <= i + 2; ++j) {
            const bool inside = i >= 1 && i <= n && j >= 1 && j <= n;
            const std::string what = "(" + std::to_string(i) + "," + std::to_string(j) + ")";
            const double want_a = inside ? Quadrature(g,
                                                      [&](double x, int e) {
                                                          return x * Interp(g, eta, e, x) *
                                                                 HatSlope(g, i, e) * HatSlope(g, j, e);
                                                      })
                                         : 0.0;
            // eta and beta are interpolated separately and then multiplied, so their product is
            // quadratic on an element. Together with x^2 and hat j this makes degree 5.
            // Interpolating the nodal products eta_k beta_k instead would give another value.
            const double want_s = inside ? Quadrature(g,
                                                      [&](double x, int e) {
                                                          return x * x * Interp(g, eta, e, x) *
                                                                 Interp(g, beta, e, x) * HatSlope(g, i, e) *
                                                                 Hat(g, j, e, x);
                                                      })
                                         : 0.0;
            ExpectClose(fe_weighted_stiffness(g.p(), eta.data(), n, i, j), want_a, 1e-12,
                        "weighted stiffness " + what);
            ExpectClose(fe_weighted_sedimentation(g.p(), eta.data(), beta.data(), n, i, j), want_s, 1e-12,
                        "weighted sedimentation " + what);
            // unit factors reduce them to the plain integrals
            ExpectClose(fe_weighted_stiffness(g.p(), ones.data(), n, i, j), fe_stiffness(g.p(), n, i, j),
                        1e-13, "unit A " + what);
            ExpectClose(fe_weighted_sedimentation(g.p(), ones.data(), ones.data(), n, i, j),
                        fe_sedimentation(g.p(), n, i, j), 1e-13, "unit S " + what);
        }
    }
    // written-out forms: stiffness (1,1) and the eta_2 beta_2 part of sedimentation (1,2)
    const double* r = g.p();
    // With both factors 1 this becomes (r_1 + r_2)/(2 (r_2 - r_1)), the plain stiffness of the
    // first node.
    ExpectClose(fe_weighted_stiffness(r, eta.data(), n, 1, 1),
                (eta[1] * (2 * r[1] + r[2]) + eta[2] * (r[1] + 2 * r[2])) / (6 * (r[2] - r[1])), 1e-12,
                "A_w(1,1)");
    // Factors that are 1 at node 2 and 0 elsewhere single out one term: on the first element the
    // integrand is -x^2 phi_2^3 / h. Writing x = r_1 phi_1 + r_2 phi_2, the integrals of phi_1^2
    // phi_2^3, 2 phi_1 phi_2^4 and phi_2^5 are h/60, 4h/60 and 10h/60, which gives the
    // coefficients 1, 4 and 10 below.
    std::vector<double> e2(n + 1, 0.0), b2(n + 1, 0.0);
    e2[2] = 1.0, b2[2] = 1.0;
    ExpectClose(fe_weighted_sedimentation(r, e2.data(), b2.data(), n, 1, 2),
                -(r[1] * r[1] + 4 * r[1] * r[2] + 10 * r[2] * r[2]) / 60, 1e-12, "S_w(1,2) eta2 beta2 term");
}
