// The build-time user-interface mode (CMake option TOLVEX_UI_MODE): read-only everywhere.
//
//   mode       iUserInterfaceMode  iLsgRampMenu  iMStarMenu  menu          accelerators  icons (large, small)
//   KIVA       1                   0             0           MENU_KIVA     939           930, 931
//   FULL       0                   0             0           MENU_1        303           304, 305
//   MSTAR      0                   0             1           MENU_MSTAR    303           304, 305
//   LSGRAMP    0                   1             0           MENU_LSGRAMP  303           304, 305
#pragma once

#include "tolvex_config.h"

constexpr int iUserInterfaceMode = TOLVEX_I_USER_INTERFACE_MODE;  // non-zero: the planning tool
constexpr int iLsgRampMenu = TOLVEX_I_LSGRAMP_MENU;               // the analysis build shows the ls-g*(s) menu
constexpr int iMStarMenu = TOLVEX_I_MSTAR_MENU;                   // the equilibrium M* menu

// The main window's title in every mode; the planning tool then shows its own caption.
constexpr const char* kMainWindowTitle = "Sedimentation Analysis";
constexpr const char* kKivaCaption =
    "KIVA: tool for creating rotor speed profiles in time-optimized sedimentation equilibrium";
