// The main window's response table: every command of window_commands.h.
#include "app/txla_window.h"

#include <optional>

#include "app/model_memory.h"

namespace {

#define TOLVEX_TABLE_ENTRY(id, handler) {id, &TXLAWindow::handler},
const TCommandEntry<TXLAWindow> kResponseTable[] = {TOLVEX_WINDOW_COMMANDS(TOLVEX_TABLE_ENTRY)};
#undef TOLVEX_TABLE_ENTRY

} // namespace

bool TXLAWindow::Find(int nCommandId)
{
    std::optional<TModelChoice> choice; // a model command: the model left keeps its values, the chosen one
    if (IsModelCommand(nCommandId)) choice.emplace(this); // gets its own back
    return RunCommand(*this, kResponseTable, nCommandId) || TFrameWindow::Find(nCommandId);
}

bool TXLAWindow::HasHandler(int nCommandId)
{
    for (const TCommandEntry<TXLAWindow>& entry : kResponseTable)
        if (entry.nCommandId == nCommandId) return true;
    return false;
}
