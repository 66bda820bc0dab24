// The extension of the initial profile at start-up.
#pragma once

// Installs the extension of the initial profile into the clamps of the fit limits.
void InstallInitialProfileExtension();
