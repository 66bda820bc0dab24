// The configuration of the Lamm template that every kernel list solves: the species, the output on the
// common grid into pppfKernel[1], the discretisation of the Lamm settings, the solvent, zone loading, time
// offset, speed profile, the inhomogeneous solvent, finite scan time and the fluorescence corrections.
// Shared by the ideal and the nonideal c(s) lists.
#pragma once

class CLammIdeal;
class TXLAWindow;

// Hands the inhomogeneous-solvent model (the solvent gradient and, with it on, the sedimenting cosolute) to a
// solver while the model is on; installed by its owner (InstallInhomogeneousSolventServices,
// lamm_variants/inhomogeneous_solvent.h), null until then. Every kernel template and every discrete-species
// solution goes through it, so that both solve the same model.
extern void (*pfnConfigureInhomogeneousSolvent)(CLammIdeal& lamm);

// afterDiscretization (optional) is called right after CLSetDiscretization (the nonideal defaults).
void ConfigureKernelTemplate(CLammIdeal& lamm, TXLAWindow* window, double s, double D,
                             void (*afterDiscretization)(CLammIdeal&) = nullptr);
