// Solvent of the experiment and the model parameters that the hydrodynamic relations read.
//
// Invariant: fVbarRho == fVbar times the density in force (fBufferDensity, or fWaterDensity20 where a command
// sets the buffer to water). Every operation that changes fVbar or fBufferDensity recomputes fVbarRho at
// once; the relations read it for the buoyancy factor 1 - vbar rho and never recompute it themselves.
#pragma once

extern const float &fVbar;            // partial-specific volume of the macromolecule, ml/g [0.73]
extern float fVbar20;          // partial-specific volume at 20 C, ml/g [0.73]
extern const float &fBufferDensity;   // g/ml [1.0]
extern const float &fBufferViscosity; // viscosity relative to water at 20 C; absolute = fBufferViscosity *
                               // fWaterViscosity20 [1.0]
extern const float &fHydration;       // g/g [0.3]
extern float fTemperatureK;    // absolute temperature of the loaded data, K [293.15]
extern const float &fVbarRho;         // buoyancy term vbar * rho [0.73]
extern float fRT;              // gas constant times fTemperatureK, erg/mol [8.31451e7 * 293.15]

// Model parameters read by the relations (owned by the model commands and their dialogs).
extern const float &fFrictionalRatio;            // f/f0 of the c(s) model [1.2]
extern const float &fPowerLawKs;                 // ks of the scaling law s = ks M^kb [0.003]
extern const float &fPowerLawKb;                 // kb of the scaling law [0.667]
extern const float &fWormChainCrossSection;      // dehydrated cross-section of the worm-like chain, nm^2 [23.0]
extern const float &fWormChainPersistenceLength; // persistence length, nm [36.0]
extern const float &fWormChainMonomerMass;       // molar mass of the monomer, also the smallest chain, Da [9000]
extern const float &fWormChainHydration;         // hydration of the chain, g/g [0.4]
