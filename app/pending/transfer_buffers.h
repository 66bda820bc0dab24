// The dialog transfer buffers that the main window keeps between openings of their dialogs.
// Stand-ins: each dialog's owner replaces its record with the real fields.
#pragma once

#include "app/flo_tool_box.h"       // TFloToolTransfer: fluorescence-tool dialog
#include "app/lamm_pbox.h"          // TLammPBoxTransfer: Lamm-solution settings dialog
#include "app/params_box.h"         // TParamsBoxTransfer: model-parameter dialog
#include "planning/kiva_dialog.h"  // TKivaTransfer: planning tool's parameter dialog
#include "lamm_variants/commands/densgrad_dialog.h" // TDensgradTransfer: inhomogeneous-solvent dialog
#include "lamm_variants/commands/buffer_sed_dialog.h" // TBufferSedTransfer: buffer mismatch dialog
#include "app/prior_commands.h" // TPriorParamsTransfer: prior-probability dialog

