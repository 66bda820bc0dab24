// Texts of the error boxes of the hydrodynamic relations: the violated condition, " in function ", the name.
#pragma once

namespace hydro_messages {

inline constexpr const char* kVbarFromMassZero = "mass == 0 in function VbarFromMass";
inline constexpr const char* kSFromMZero = "mass == 0 in function SFromM";
inline constexpr const char* kS20ToStokesRadiusVbar = "vbar20 <= 0 in function S20ToStokesRadius";
// Either input being zero leads to this text, so it names both.
inline constexpr const char* kCalculateRadiusZero = "(mass == 0)||(vbar== 0) in function CalculateRadius";
inline constexpr const char* kCalculateMVbar = "VBAR <= 0 in function CalculateM";
inline constexpr const char* kSedcoeffSphereVbar = "vbar <= 0 in function CalculateMassFromSedcoeffSphere";
inline constexpr const char* kCalculateMff02Vbar = "VBAR <= 0 in function CalculateMff02";
inline constexpr const char* kRodVbar = "VBAR <= 0 in function CalculateMofSforLinearRod";
// eta_w20 is a positive constant, so in practice this text reports a zero or negative
// fBufferViscosity.
inline constexpr const char* kRodViscosity =
    "STANDARDVISCOSITY*RELVISCOSITY <= 0 in function CalculateMofSforLinearRod";
// The cube root of this quotient is the hydrated sphere's ratio. With vbar 0.73, hydration 0.3 and
// density 1 the quotient is 1.03 / 0.73 = 1.41 and the root 1.12.
inline constexpr const char* kProlateHydration =
    "(vbar+hydration*density)/vbar <= 0 in function CalculateProlateRatio";
inline constexpr const char* kOblateHydration =
    "(vbar+hydration*density)/vbar <= 0 in function CalculateOblateRatio";

} // namespace hydro_messages
