// The warranty disclaimer (dialog 302), asked at the first start and by About.
#pragma once

class TWindow;

// Runs dialog 302 modally, owned by pOwner (not owned; null: no owner). True when the user chose
// "agree"; "don't agree" and the close box give false.
bool RunDisclaimerDialog(TWindow* pOwner);
