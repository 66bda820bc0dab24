// Dialog 302: the warranty disclaimer.
#include "resources/resources.h"
#include "tolvex_config.h"

namespace {

// Builds a dialog that shows the program version and the warranty terms and offers two answers:
// "agree" carries the OK id and is the default button, "don't agree" carries the Cancel id.
const TControlDef kDisclaimerControls[] = {
    {TControlKind::Static, IDC_DISCLAIMER_VERSION, "Tolvex, version " TOLVEX_VERSION, 10, 8, 260, 10,
     kStyleCenter},
    {TControlKind::Static, IDC_DISCLAIMER_TEXT,
     "This program is provided \"as is\", without warranty of any kind, express or implied, including "
     "but not limited to the warranties of merchantability, fitness for a particular purpose and "
     "correctness of its results. The whole risk as to the quality and performance of the program "
     "and of the results it produces lies with you: check every result before you rely on it.\n\n"
     "Do you agree to use the program under these terms?",
     10, 24, 260, 72},
    {TControlKind::DefPushButton, kIdOk, "agree", 60, 104, 60, 14},
    {TControlKind::PushButton, kIdCancel, "don't agree", 160, 104, 60, 14},
};

} // namespace

// TOLVEX_VERSION must expand to a string literal, because it is joined to the neighbouring
// literals at compile time.
const TDialogDef DIALOG_302{302, "Tolvex " TOLVEX_VERSION " - Warranty Disclaimer", 280, 126, kDisclaimerControls};
