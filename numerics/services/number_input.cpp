// Number input: the AskFloat family and the number tests of dialog fields.
#include "numerics/services/services.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "numerics/number_text.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"

namespace {

constexpr int kAskFloatFieldLength = 15;  // characters of the edit field

// One value as the field first shows it: a whole number as one ("%.0f": 2 scans, not 2.000000), other values
// "%f" above 0.01, "%e" for 0.01 and below (negatives).
std::string FormatCurrentValue(float fCurrent)
{
    char szText[64];
    const bool bWhole = std::fabs(fCurrent) < 1e9f && fCurrent == std::floor(fCurrent);
    std::snprintf(szText, sizeof szText, bWhole ? "%.0f" : fCurrent > 0.01f ? "%f" : "%e", double(fCurrent));
    return szText;
}

// The dialogue of every AskFloat variant: the text must pass pAccept and its value lie in fMin..fMax.
int AskNumberText(TWindow* pOwner, float& fValue, const std::string& sInitial, const char* pszPrompt,
                  const char* pszTitle, const char* pszDefaultTitle, bool (*pAccept)(const char*),
                  float fMin = -FLT_MAX, float fMax = FLT_MAX)
{
    PlayQuestionSound();
    TInputDialog dialog(pOwner, pszTitle ? pszTitle : pszDefaultTitle, pszPrompt ? pszPrompt : "", sInitial,
                        kAskFloatFieldLength);
    for (;;) {
        if (dialog.Execute() != kIdOk) {
            AfterDialogHook();
            return 0;
        }
        const std::string& text = dialog.GetText();
        if (pAccept(text.c_str())) {
            const float fEntered = TextToFloat(text.c_str());
            if (fEntered >= fMin && fEntered <= fMax) {
                fValue = fEntered;
                AfterDialogHook();
                return 1;
            }
        }
        MessageBeep();  // the dialog opens again with the text as the user left it
    }
}

int AskNumber(TWindow* pOwner, float& fValue, float fCurrent, bool bShowCurrent, const char* pszPrompt,
              const char* pszTitle, const char* pszDefaultTitle, bool (*pAccept)(const char*),
              float fMin = -FLT_MAX, float fMax = FLT_MAX)
{
    return AskNumberText(pOwner, fValue, bShowCurrent ? FormatCurrentValue(fCurrent) : std::string(), pszPrompt,
                         pszTitle, pszDefaultTitle, pAccept, fMin, fMax);
}

} // namespace

namespace {

// The text's leading decimal number as a float (ScanFloat); false when it does not begin with one.
bool LeadingNumber(const char* pszText, float& fValue)
{
    if (!pszText) return false;
    const char* p = pszText;
    return ScanFloat(p, pszText + std::strlen(pszText), fValue);
}

} // namespace

bool ReadNumberField(const char* pszText, float& fValue)
{
    if (!pszText) return false;
    const char* p = pszText;
    const char* end = pszText + std::strlen(pszText);
    float fRead = 0.0f;
    if (!ScanFloat(p, end, fRead)) return false;
    while (p < end && std::strchr(" \t\r\n", *p))
        ++p;
    if (p != end) return false; // "4,5" or "12 h": not one number
    fValue = fRead;
    return true;
}

float TextToFloat(const char* pszText)
{
    float fValue = 0.0f;
    return LeadingNumber(pszText, fValue) ? fValue : 0.0f;
}

bool IsNumber(const char* pszText)
{
    float fValue = 0.0f;
    if (!ReadNumberField(pszText, fValue)) return false;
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

int AskFloatInRange(TWindow* pOwner, float& fValue, float fCurrent, bool bShowCurrent, const char* pszPrompt,
                    const char* pszTitle, float fMin, float fMax)
{
    return AskNumber(pOwner, fValue, fCurrent, bShowCurrent, pszPrompt, pszTitle, "enter float", &IsNumber,
                     fMin, fMax);
}

int AskIntInWindow(TWindow* pOwner, int& nValue, int nCurrent, const char* pszPrompt, const char* pszTitle)
{
    float fEntered = 0.0f;
    if (!AskNumberText(pOwner, fEntered, std::to_string(nCurrent), pszPrompt, pszTitle, "enter integer", &IsNumber,
                       -2.0e9f, 2.0e9f))
        return 0;
    nValue = int(std::floor(fEntered));
    return 1;
}
