// Number input: the AskFloat family and the number tests of dialog fields.
#include "numerics/services/services.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "numerics/services/sounds.h"
#include "platform/dialogs.h"

namespace {

constexpr int kAskFloatFieldLength = 15;  // characters of the edit field

// One value as the field first shows it: "%f" above 0.01, "%e" for 0.01 and below (zero, negatives).
std::string FormatCurrentValue(float fCurrent)
{
    char szText[64];
    std::snprintf(szText, sizeof szText, fCurrent > 0.01f ? "%f" : "%e", double(fCurrent));
    return szText;
}

int AskNumber(TWindow* pOwner, float& fValue, float fCurrent, bool bShowCurrent, const char* pszPrompt,
              const char* pszTitle, const char* pszDefaultTitle, bool (*pAccept)(const char*))
{
    PlayQuestionSound();
    TInputDialog dialog(pOwner, pszTitle ? pszTitle : pszDefaultTitle, pszPrompt ? pszPrompt : "",
                        bShowCurrent ? FormatCurrentValue(fCurrent) : std::string(), kAskFloatFieldLength);
    for (;;) {
        if (dialog.Execute() != kIdOk) {
            AfterDialogHook();
            return 0;
        }
        const std::string& text = dialog.GetText();
        if (pAccept(text.c_str())) {
            fValue = TextToFloat(text.c_str());
            AfterDialogHook();
            return 1;
        }
        MessageBeep();  // the dialog opens again with the text as the user left it
    }
}

} // namespace

float TextToFloat(const char* pszText)
{
    if (!pszText) return 0.0f;
    return float(std::strtod(pszText, nullptr));
}

bool IsNumber(const char* pszText)
{
    if (!pszText) return false;
    const float fValue = TextToFloat(pszText);
    if (!std::isfinite(fValue)) return false;
    return fValue != 0.0f || pszText[0] == '0';
}

bool IsNonNegativeNumber(const char* pszText)
{
    return IsNumber(pszText) && TextToFloat(pszText) >= 0.0f;
}

void AfterDialogHook() {}

int AskFloat(float& fValue, float fCurrent, bool bShowCurrent, const char* pszPrompt, const char* pszTitle)
{
    return AskNumber(nullptr, fValue, fCurrent, bShowCurrent, pszPrompt, pszTitle, "enter float", &IsNumber);
}

int AskFloatInWindow(TWindow* pOwner, float& fValue, float fCurrent, bool bShowCurrent, const char* pszPrompt,
                     const char* pszTitle)
{
    return AskNumber(pOwner, fValue, fCurrent, bShowCurrent, pszPrompt, pszTitle, "enter float", &IsNumber);
}

int AskPositiveFloat(float& fValue, float fCurrent, bool bShowCurrent, const char* pszPrompt,
                     const char* pszTitle)
{
    return AskNumber(nullptr, fValue, fCurrent, bShowCurrent, pszPrompt, pszTitle, "enter positive float",
                     &IsNonNegativeNumber);
}

int AskPositiveFloatInWindow(TWindow* pOwner, float& fValue, float fCurrent, bool bShowCurrent,
                             const char* pszPrompt, const char* pszTitle)
{
    return AskNumber(pOwner, fValue, fCurrent, bShowCurrent, pszPrompt, pszTitle, "enter positive float",
                     &IsNonNegativeNumber);
}
