/*
 * Turns pairs of float arrays into curves of a CWINPlot: AddSeries finds a free slot, wraps both
 * arrays in vector views, builds a curve on them and lends it to the plot. Slots fill upwards and
 * are not given back before the destructor, so slot i matches curve index i - 1 as long as curves
 * reach pPlot through AddSeries alone.
 */
#include "plot/adhoc_plot.h"

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "plot/winplot.h"

CAdHocPlot::CAdHocPlot() {
    pPlot = new CWINPlot;
    nMaxSeries = 100;
    // Not cleared: the destructor reads an entry only where the slot holds an array, and AddSeries
    // sets both together.
    pnSeriesPoints = ivector(1, nMaxSeries);
    const int slots = nMaxSeries + 1;
    // The trailing () zeroes the entries; the destructor visits unused slots too and relies on
    // finding null there.
    ppfSeriesX = new float*[slots]();
    ppfSeriesY = new float*[slots]();
    ppSeriesXVectors = new CVector*[slots]();
    ppSeriesYVectors = new CVector*[slots]();
    ppSeriesCurves = new CCurve*[slots]();
    pbSeriesOwned = new unsigned char[slots]();
    pbSlotUsed = new unsigned char[slots]();
    for (int i = 1; i <= nMaxSeries; ++i)
        pbSeriesOwned[i] = 1;
}

CAdHocPlot::~CAdHocPlot() {
    delete pPlot; // the plot only borrows the curves
    for (int i = 1; i <= nMaxSeries; ++i) {
        // free_vector needs the bounds the array was allocated with, hence 1 and the stored count.
        if (ppfSeriesX[i] && pbSeriesOwned[i]) free_vector(ppfSeriesX[i], 1, pnSeriesPoints[i]);
        if (ppfSeriesY[i] && pbSeriesOwned[i]) free_vector(ppfSeriesY[i], 1, pnSeriesPoints[i]);
        delete ppSeriesXVectors[i];
        delete ppSeriesYVectors[i];
        delete ppSeriesCurves[i];
    }
    delete[] ppfSeriesX;
    delete[] ppfSeriesY;
    delete[] ppSeriesXVectors;
    delete[] ppSeriesYVectors;
    delete[] ppSeriesCurves;
    delete[] pbSeriesOwned;
    delete[] pbSlotUsed;
    free_ivector(pnSeriesPoints, 1, nMaxSeries);
}

int CAdHocPlot::AddSeries(int n, float* x, float* y, bool bTakeOver) {
    if (n < 0) return -1;
    int i = 1;
    while (i <= nMaxSeries && pbSlotUsed[i])
        ++i;
    if (i > nMaxSeries) return -1;
    pbSlotUsed[i] = 1;
    pbSeriesOwned[i] = bTakeOver ? 1 : 0;
    pnSeriesPoints[i] = n;
    ppfSeriesX[i] = x;
    ppfSeriesY[i] = y;
    ppSeriesXVectors[i] = new CVector;
    ppSeriesXVectors[i]->Wrap(x, n, 1);
    ppSeriesYVectors[i] = new CVector;
    ppSeriesYVectors[i]->Wrap(y, n, 1);
    ppSeriesCurves[i] = new CCurve(ppSeriesXVectors[i], ppSeriesYVectors[i]);
    pPlot->AddCurve(ppSeriesCurves[i]);
    return i - 1;
}
