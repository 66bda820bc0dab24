/*
 * Runs one modal dialog and reduces its closing code to true or false.
 */
#include "app/disclaimer.h"

#include "platform/dialogs.h"
#include "resources/resources.h"

bool RunDisclaimerDialog(TWindow* pOwner)
{
    TDialog dialog(pOwner, DIALOG_302);
    return dialog.Execute() == kIdOk;
}
