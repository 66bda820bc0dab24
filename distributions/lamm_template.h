// The configuration of the Lamm template that every kernel list solves: the species, the output on the
// common grid into pppfKernel[1], the discretisation of the Lamm settings, the solvent, zone loading, time
// offset, speed profile, finite scan time and the fluorescence corrections. Shared by the ideal and the
// nonideal c(s) lists.
#pragma once

class CLammIdeal;
class TXLAWindow;

// afterDiscretization (optional) is called right after CLSetDiscretization (the nonideal defaults).
void ConfigureKernelTemplate(CLammIdeal& lamm, TXLAWindow* window, double s, double D,
                             void (*afterDiscretization)(CLammIdeal&) = nullptr);
