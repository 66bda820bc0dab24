// Dialogs 1086, 1097 and 1096: the frames of the matrix entry dialog (GetMatrixBox) for up to 4, 5-6 and
// 7 or more rows. Each holds only OK, Cancel and three hidden, disabled place holders; the dialog adds a
// label and an edit field per cell and replaces the caption.
#include "resources/resources.h"

namespace {

constexpr unsigned kHiddenOff = kStyleHidden | kStyleDisabled;

const TControlDef kMatrix1086[] = {
    {TControlKind::DefPushButton, kIdOk, "OK", 70, 44, 50, 14},
    {TControlKind::PushButton, kIdCancel, "Cancel", 180, 44, 50, 14},
    {TControlKind::Static, 1081, "", 4, 4, 10, 8, kHiddenOff},
    {TControlKind::Static, 1082, "", 4, 14, 10, 8, kHiddenOff},
    {TControlKind::Static, 1083, "", 4, 24, 10, 8, kHiddenOff},
};
const TControlDef kMatrix1097[] = {
    {TControlKind::DefPushButton, kIdOk, "OK", 90, 84, 50, 14},
    {TControlKind::PushButton, kIdCancel, "Cancel", 210, 84, 50, 14},
    {TControlKind::Static, 1081, "", 4, 4, 10, 8, kHiddenOff},
    {TControlKind::Static, 1082, "", 4, 14, 10, 8, kHiddenOff},
    {TControlKind::Static, 1083, "", 4, 24, 10, 8, kHiddenOff},
};
const TControlDef kMatrix1096[] = {
    {TControlKind::DefPushButton, kIdOk, "OK", 90, 124, 50, 14},
    {TControlKind::PushButton, kIdCancel, "Cancel", 200, 124, 50, 14},
    {TControlKind::Static, 1081, "", 4, 4, 10, 8, kHiddenOff},
    {TControlKind::Static, 1082, "", 4, 14, 10, 8, kHiddenOff},
    {TControlKind::Static, 1083, "", 4, 24, 10, 8, kHiddenOff},
};

} // namespace

const TDialogDef DIALOG_1086{1086, "matrix", 299, 63, kMatrix1086};
const TDialogDef DIALOG_1097{1097, "matrix", 347, 103, kMatrix1097};
const TDialogDef DIALOG_1096{1096, "matrix", 333, 143, kMatrix1096};
