// CAdHocPlot: a CWINPlot built from plain 1-based float arrays.
//
//   CAdHocPlot* p = new CAdHocPlot;
//   float* x = vector(1, n); float* y = vector(1, n); ...fill...
//   int c = p->AddSeries(n, x, y);       // takes over x and y (freed with free_vector by the destructor)
//   p->pPlot->SetRect(50, 75, 950, 975);
//   p->pPlot->SetCurveColor(c, 0xFF00FF);
//   p->pPlot->Render();
#pragma once

class CWINPlot;
class CVector;
class CCurve;

class CAdHocPlot {
  public:
    CAdHocPlot();
    ~CAdHocPlot(); // deletes the plot, then frees the series arrays it took over, their views and curves
    CAdHocPlot(const CAdHocPlot&) = delete;
    CAdHocPlot& operator=(const CAdHocPlot&) = delete;

    // Adds x[1..n], y[1..n] as the next curve of pPlot and returns its curve index (0 for the first).
    // With bTakeOver the arrays (from vector(1, n)) become the ad-hoc plot's and are freed with it;
    // without, they stay the caller's and must outlive the plot. Refused with -1 when all slots are in
    // use or n is negative: nothing is taken over, the caller keeps (and frees) its arrays.
    int AddSeries(int n, float* x, float* y, bool bTakeOver = true);

    CWINPlot* pPlot = nullptr; // owned
    int nMaxSeries = 100;
    // Per slot 1..nMaxSeries (index 0 unused).
    int* pnSeriesPoints = nullptr; // ivector(1, nMaxSeries): point count of each series
    float** ppfSeriesX = nullptr;  // the series' 1-based arrays
    float** ppfSeriesY = nullptr;
    CVector** ppSeriesXVectors = nullptr; // owned views of x[1..n], y[1..n]
    CVector** ppSeriesYVectors = nullptr;
    CCurve** ppSeriesCurves = nullptr;      // owned curves on the two views, lent to pPlot
    unsigned char* pbSeriesOwned = nullptr; // 1: the ad-hoc plot frees the slot's arrays
    unsigned char* pbSlotUsed = nullptr;    // 1: the slot holds a series (also one without points)
};
