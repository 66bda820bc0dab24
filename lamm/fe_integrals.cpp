// Closed forms of the finite-element integrals of the Lamm solver.
//
// Every entry is a sum over the elements shared by its nodes of an element integral. On the element
// [p, q] (h = q - p) the two hats are phi_L (1 at p) and phi_R (1 at q), with phi_L' = -1/h and
// phi_R' = 1/h. The element integrals are polynomial moments, written with every term positive
// (p, q > 0) so that no cancellation arises inside one element:
//   int r phi_L phi_L = h(3p+q)/12       int r phi_L phi_R = h(p+q)/12      int r phi_R phi_R = h(p+3q)/12
//   int r phi_L = h(2p+q)/6              int r phi_R = h(p+2q)/6
//   int r^2 phi_L = h(3p^2+2pq+q^2)/12   int r^2 phi_R = h(p^2+2pq+3q^2)/12
//   int r^2 phi_L phi_L = h(6p^2+3pq+q^2)/30,  int r^2 phi_L phi_R = h(3p^2+4pq+3q^2)/60,
//   int r^2 phi_R phi_R = h(p^2+3pq+6q^2)/30
//   int r^2 phi^3 with k of the three factors phi_R: h(10p^2+4pq+q^2)/60, h(2p^2+2pq+q^2)/60,
//   h(p^2+2pq+2q^2)/60, h(p^2+4pq+10q^2)/60 for k = 0..3
// (each is h times a Beta-function moment of ((1-t)p + tq)^m t^a (1-t)^b on [0, 1]).
#include "lamm/fe_integrals.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Node role inside the element whose left node is e: true for the right node.
inline bool is_right(int node, int e) {
    return node == e + 1;
}

// Sign of the derivative of a hat on its element: -1 for the left node, +1 for the right.
inline double slope_sign(int node, int e) {
    return is_right(node, e) ? 1.0 : -1.0;
}

// int r phi_a phi_b over [p, q]
double elem_r_phi2(double p, double q, bool aR, bool bR) {
    const double h = q - p;
    if (aR != bR) return h * (p + q) / 12.0;
    return aR ? h * (p + 3.0 * q) / 12.0 : h * (3.0 * p + q) / 12.0;
}

// int r phi_a over [p, q]
double elem_r_phi(double p, double q, bool aR) {
    const double h = q - p;
    return aR ? h * (p + 2.0 * q) / 6.0 : h * (2.0 * p + q) / 6.0;
}

// int r^2 phi_a over [p, q]
double elem_r2_phi(double p, double q, bool aR) {
    const double h = q - p;
    return aR ? h * (p * p + 2.0 * p * q + 3.0 * q * q) / 12.0
              : h * (3.0 * p * p + 2.0 * p * q + q * q) / 12.0;
}

// int r^2 phi_a phi_b over [p, q]
double elem_r2_phi2(double p, double q, bool aR, bool bR) {
    const double h = q - p;
    if (aR != bR) return h * (3.0 * p * p + 4.0 * p * q + 3.0 * q * q) / 60.0;
    return aR ? h * (p * p + 3.0 * p * q + 6.0 * q * q) / 30.0
              : h * (6.0 * p * p + 3.0 * p * q + q * q) / 30.0;
}

// int r^2 phi_a phi_b phi_c over [p, q]
double elem_r2_phi3(double p, double q, bool aR, bool bR, bool cR) {
    const double h = q - p;
    switch (int(aR) + int(bR) + int(cR)) {
    case 0:
        return h * (10.0 * p * p + 4.0 * p * q + q * q) / 60.0;
    case 1:
        return h * (2.0 * p * p + 2.0 * p * q + q * q) / 60.0;
    case 2:
        return h * (p * p + 2.0 * p * q + 2.0 * q * q) / 60.0;
    default:
        return h * (p * p + 4.0 * p * q + 10.0 * q * q) / 60.0;
    }
}

// First and last element (by left node) shared by nodes lo..hi of an n-node grid; false when the
// indices are out of range or more than one element apart.
bool shared_elements(int n, int lo, int hi, int& e1, int& e2) {
    if (lo < 1 || hi > n || hi - lo > 1) return false;
    e1 = std::max(hi - 1, 1);
    e2 = std::min(lo, n - 1);
    return e1 <= e2;
}

bool pair_elements(int n, int i, int j, int& e1, int& e2) {
    return shared_elements(n, std::min(i, j), std::max(i, j), e1, e2);
}

} // namespace

double fe_mass(const double* r, int n, int i, int j) {
    int e1, e2;
    if (!pair_elements(n, i, j, e1, e2)) return 0.0;
    double sum = 0.0;
    for (int e = e1; e <= e2; ++e)
        sum += elem_r_phi2(r[e], r[e + 1], is_right(i, e), is_right(j, e));
    return sum;
}

double fe_stiffness(const double* r, int n, int i, int j) {
    int e1, e2;
    if (!pair_elements(n, i, j, e1, e2)) return 0.0;
    double sum = 0.0;
    for (int e = e1; e <= e2; ++e) {
        const double p = r[e], q = r[e + 1];
        // int r phi_i' phi_j' = +-(1/h^2) int r = +-(p + q)/(2h)
        sum += slope_sign(i, e) * slope_sign(j, e) * (p + q) / (2.0 * (q - p));
    }
    return sum;
}

double fe_sedimentation(const double* r, int n, int i, int j) {
    int e1, e2;
    if (!pair_elements(n, i, j, e1, e2)) return 0.0;
    double sum = 0.0;
    for (int e = e1; e <= e2; ++e) {
        const double p = r[e], q = r[e + 1];
        sum += slope_sign(i, e) / (q - p) * elem_r2_phi(p, q, is_right(j, e));
    }
    return sum;
}

double fe_frame(const double* r, int n, int i, int j) {
    int e1, e2;
    if (!pair_elements(n, i, j, e1, e2)) return 0.0;
    double sum = 0.0;
    for (int e = e1; e <= e2; ++e) {
        const double p = r[e], q = r[e + 1];
        // frame velocity at the element's nodes; the end nodes of the grid do not move with the frame
        const double rhoL = (e == 1) ? 0.0 : p;
        const double rhoR = (e + 1 == n) ? 0.0 : q;
        const bool iR = is_right(i, e);
        const double vel = rhoL * elem_r_phi2(p, q, false, iR) + rhoR * elem_r_phi2(p, q, true, iR);
        sum -= slope_sign(j, e) / (q - p) * vel;
    }
    return sum;
}

double fe_node_weight(const double* r, int n, int i) {
    int e1, e2;
    if (!shared_elements(n, i, i, e1, e2)) return 0.0;
    double sum = 0.0;
    for (int e = e1; e <= e2; ++e)
        sum += elem_r_phi(r[e], r[e + 1], is_right(i, e));
    return sum;
}

namespace {

// Left radius of element e on the uniform grid through (i, ri) with spacing h.
inline double uniform_left(double ri, double h, int i, int e) {
    return ri + (e - i) * h;
}

} // namespace

double fe_uniform_mass(double ri, double h, int n, int i, int j) {
    int e1, e2;
    if (!pair_elements(n, i, j, e1, e2)) return 0.0;
    double sum = 0.0;
    for (int e = e1; e <= e2; ++e) {
        const double p = uniform_left(ri, h, i, e);
        sum += elem_r_phi2(p, p + h, is_right(i, e), is_right(j, e));
    }
    return sum;
}

double fe_uniform_diffusion_triple(double ri, double h, int n, int i, int j, int k) {
    int e1, e2;
    if (!shared_elements(n, std::min({i, j, k}), std::max({i, j, k}), e1, e2)) return 0.0;
    double sum = 0.0;
    for (int e = e1; e <= e2; ++e) {
        const double p = uniform_left(ri, h, i, e);
        sum += slope_sign(i, e) * slope_sign(j, e) / (h * h) * elem_r_phi(p, p + h, is_right(k, e));
    }
    return sum;
}

double fe_uniform_sedimentation_triple(double ri, double h, int n, int i, int j, int k) {
    int e1, e2;
    if (!shared_elements(n, std::min({i, j, k}), std::max({i, j, k}), e1, e2)) return 0.0;
    double sum = 0.0;
    for (int e = e1; e <= e2; ++e) {
        const double p = uniform_left(ri, h, i, e);
        sum += slope_sign(i, e) / h * elem_r2_phi2(p, p + h, is_right(j, e), is_right(k, e));
    }
    return sum;
}

double fe_weighted_stiffness(const double* r, const double* eta, int n, int i, int j) {
    int e1, e2;
    if (!pair_elements(n, i, j, e1, e2)) return 0.0;
    double sum = 0.0;
    for (int e = e1; e <= e2; ++e) {
        const double p = r[e], q = r[e + 1];
        // (1/h^2) int r eta(r) with eta linear between eta_e and eta_e+1
        const double weight = eta[e] * (2.0 * p + q) + eta[e + 1] * (p + 2.0 * q);
        sum += slope_sign(i, e) * slope_sign(j, e) * weight / (6.0 * (q - p));
    }
    return sum;
}

double fe_weighted_sedimentation(const double* r, const double* eta, const double* beta, int n, int i,
                                 int j) {
    int e1, e2;
    if (!pair_elements(n, i, j, e1, e2)) return 0.0;
    double sum = 0.0;
    for (int e = e1; e <= e2; ++e) {
        const double p = r[e], q = r[e + 1];
        const bool jR = is_right(j, e);
        // eta(r) beta(r) = sum over the node pairs (a, b) of eta_a beta_b phi_a phi_b
        double moment = 0.0;
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b)
                moment += eta[e + a] * beta[e + b] * elem_r2_phi3(p, q, a == 1, b == 1, jR);
        sum += slope_sign(i, e) / (q - p) * moment;
    }
    return sum;
}
