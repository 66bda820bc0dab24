// The debugging files of the distribution problem, in the program's temp folder.
#include <cstdio>
#include <filesystem>
#include <string>

#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "numerics/error_box.h"
#include "numerics/services/paths.h"

namespace {

// The temp folder with its trailing '/', created when missing.
std::string DumpFolder() {
    // A set szTempFolder is used as it stands, and file names are appended to it directly, so it
    // has to end in its own separator.
    std::string folder = szTempFolder.empty() ? szProgramFolder + "temp/" : szTempFolder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec); // a failure shows up when the file is opened
    return folder;
}

// Opens name in the dump folder for writing; on failure shows the box and returns null.
std::FILE* OpenDumpFile(const char* name) {
    const std::string path = DumpFolder() + name;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        const std::string text = "\n\aAttention: could not open " + path;
        ShowError(text.c_str(), 0);
    }
    return f;
}

} // namespace

// The file is opened before the values are checked, so a missing solution leaves an empty file
// rather than the one from an earlier export.
void DumpContiSolution() {
    if (!bExportMatrices) return;
    std::FILE* f = OpenDumpFile("TOLVEXsolution.txt");
    if (!f) return;
    const float* values = bSizeShapeGrid ? pfSizeShapeC : pDistribution[1];
    const int n = bSizeShapeGrid ? nSizeShapePoints : nDistributionPoints;
    if (values)
        for (int i = 1; i <= n; ++i)
            std::fprintf(f, "%e \n", values[i]);
    std::fclose(f);
}

// Writes one small file after another, closing each before the next is opened. The first that
// cannot be opened ends the export, and the later files then keep whatever they held before.
void DumpNormalEquations() {
    if (!bExportMatrices) return;
    // With n = 0 the grid is still written, ngrid.txt holds 0, and the vector and matrix files
    // come out empty.
    const int n = pdNormalVector && ppdNormalMatrix ? DistributionUnknowns() : 0; // nothing built: no entries

    std::FILE* f = OpenDumpFile("grid.txt");
    if (!f) return;
    if (bSizeShapeGrid) {
        if (pfSizeShapeS && pfSizeShapeFf0)
            for (int i = 1; i <= nSizeShapePoints; ++i)
                std::fprintf(f, "%e %e\n", pfSizeShapeS[i], pfSizeShapeFf0[i]);
    } else if (pDistribution[0]) {
        for (int i = 1; i <= nDistributionPoints; ++i)
            std::fprintf(f, "%e\n", pDistribution[0][i]);
    }
    std::fclose(f);

    if (!(f = OpenDumpFile("dim.txt"))) return;
    // The number matches the columns of grid.txt: two for the size-shape grid, one otherwise.
    std::fprintf(f, "%d \n", bSizeShapeGrid ? 2 : 1);
    std::fclose(f);

    if (!(f = OpenDumpFile("npoints.txt"))) return;
    std::fprintf(f, "%f \n", double(fGridSignalCount));
    std::fclose(f);

    if (!(f = OpenDumpFile("ngrid.txt"))) return;
    std::fprintf(f, "%d \n", n);
    std::fclose(f);

    if (!(f = OpenDumpFile("sumsquaredata.txt"))) return;
    std::fprintf(f, "%e \n", dSumSquaresData);
    std::fclose(f);

    if (!(f = OpenDumpFile("vector.txt"))) return;
    for (int i = 1; i <= n; ++i)
        std::fprintf(f, "%e \n", pdNormalVector[i]);
    std::fclose(f);

    if (!(f = OpenDumpFile("matrix.txt"))) return;
    // The full square is written, one matrix row per line, so n = 3 gives three lines of three
    // values; both triangles must be filled by then.
    for (int i = 1; i <= n; ++i) {
        for (int m = 1; m <= n; ++m)
            std::fprintf(f, "%e ", ppdNormalMatrix[i][m]);
        std::fprintf(f, "\n");
    }
    std::fclose(f);
}
