// Mouse and keyboard input of the equilibrium displays, for the main window's input dispatcher: one entry that
// takes an event and says whether an equilibrium display used it (then the dispatcher does nothing further).
#pragma once

class TXLAWindow;

enum class TEqInputEvent {
    LeftClick,       // x, y: the click in client pixels; hit-tests the transform display's buttons
    RightDragEnd,    // x, x2: the horizontal ends of a right-button drag in client pixels (instead of a zoom)
    Escape,          // leaves the transform display (arrow cursor first when a range selection waits) or the test
    MarkerConfirmed, // Enter or Tab confirmed a moved meniscus, bottom or fit limit: recompute the transforms
    AnyKey,          // a key (bKeyPressSeen set): the realtime update ends its tick at once and stops on it
};

// True when the event was taken: LeftClick on a button of the transform display; RightDragEnd while a
// meniscus or bottom range selection waits; Escape while the transform display or the test is on;
// MarkerConfirmed while the transform display is on. AnyKey is never taken: the key goes on to the other
// keyboard actions (the arrow keys) after the update has stopped.
bool HandleEquilibriumInput(TXLAWindow* pWindow, TEqInputEvent event, int x = 0, int y = 0, int x2 = 0);
