#include "app/pending/calculator_services.h"

#include <cstdio>
#include <string>

#include "app/model_reset.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "planning/kiva_result_plot.h"
#include "plot/winplot.h"
#include "platform/dialogs.h"
#include "platform/services.h"

void CopyColumnsToClipboard(TXLAWindow*, const float* x, float* const* columns, int first, int last, int n,
                            const int* order) {
    std::string text;
    char cell[64];
    for (int k = first; k <= last; ++k) {
        std::snprintf(cell, sizeof cell, "%g", double(x[k]));
        text += cell;
        for (int c = 1; c <= n; ++c) {
            std::snprintf(cell, sizeof cell, "%g", double(columns[order ? order[c] : c][k]));
            text += '\t';
            text += cell;
        }
        text += '\n';
    }
    CopyTextToClipboard(text);
}

void TransformDistributionToS20w(TXLAWindow*) {}

void SelectDiscreteSpeciesModel(TXLAWindow* pWindow) {
    SelectModel(pWindow, {&bModelDiscreteSpecies}, 198);
    for (int j = 1; j <= 4; ++j)
        pnSpeciesIncluded[j] = 0;
}

void PaintAuxPlanningInset(TDC& dc) {
    if (!pKivaRadialPlot) return;
    pKivaRadialPlot->Autoscale();
    pKivaRadialPlot->Render();
    if (pKivaRadialPlot->hMetaFile) pKivaRadialPlot->hMetaFile->PlayInto(dc, {0, 0, 1400, 1000});
}
