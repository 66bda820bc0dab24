// Number tests of dialog fields and the AskFloat dialogue, driven through the scripted input dialog.
#include <cmath>

#include "numerics/services/services.h"
#include "platform/script_gtest.h"

namespace {

struct NumberCase {
    const char* pszText;
    bool bNumber;
    bool bNonNegative;
    float fValue;  // TextToFloat
};

// IsNumber takes a text that is one decimal number, with nothing but blanks around it: non-zero, or a text
// starting with the digit 0. TextToFloat reads the leading number.
const NumberCase kNumberCases[] = {
    {"0", true, true, 0.0f},
    {"0.0", true, true, 0.0f},
    {"00012", true, true, 12.0f},
    {"4.5", true, true, 4.5f},
    {"4,5", false, false, 4.0f},     // a decimal comma is refused, never read as 4
    {"-4,5", false, false, -4.0f},
    {"1,000", false, false, 1.0f},
    {"4.5 ", true, true, 4.5f},      // trailing blanks are no text
    {"4.5\t\n", true, true, 4.5f},
    {"12 h", false, false, 12.0f},   // a unit after the number is no number
    {"12abc", false, false, 12.0f},
    {"4.5.6", false, false, 0.0f},
    {"4;5", false, false, 4.0f},
    {"0x10", false, false, 0.0f},    // decimal numbers only
    {"0abc", false, false, 0.0f},
    {"1e30", true, true, 1e30f},
    {"-1e9", true, false, -1e9f},
    {"  7.5", true, true, 7.5f},     // leading blanks are skipped by the conversion
    {"-3", true, false, -3.0f},
    {"1e-3", true, true, 0.001f},
    {"-0", false, false, 0.0f},      // value 0 without a leading '0'
    {" 0", false, false, 0.0f},      // likewise: the text begins with a blank
    {"abc", false, false, 0.0f},
    {"", false, false, 0.0f},
    {".", false, false, 0.0f},
    {"1e99", false, false, 0.0f},  // beyond the float range
    {"nan", false, false, 0.0f},
    {"inf", false, false, 0.0f},
};

} // namespace

TEST(NumberTests, OneNumberAndNothingElse)
{
    for (const NumberCase& c : kNumberCases) {
        EXPECT_EQ(IsNumber(c.pszText), c.bNumber) << '"' << c.pszText << '"';
        EXPECT_EQ(IsNonNegativeNumber(c.pszText), c.bNonNegative) << '"' << c.pszText << '"';
        if (std::isfinite(c.fValue)) {
            EXPECT_FLOAT_EQ(TextToFloat(c.pszText), c.fValue) << '"' << c.pszText << '"';
        }
    }
    EXPECT_FALSE(IsNumber(nullptr));
}

class AskFloatTest : public TScriptedTest {};

TEST_F(AskFloatTest, FieldShowsCurrentValueInFixedOrExponentForm)
{
    struct {
        float fCurrent;
        bool bShow;
        const char* pszShown;
    } const kCases[] = {
        {0.5f, true, "0.500000"},
        {12.25f, true, "12.250000"},
        {0.001f, true, "1.000000e-03"},
        {0.01f, true, "1.000000e-02"}, // 0.01 itself is not above 0.01
        {0.0f, true, "0"},             // whole numbers as such
        {-2.0f, true, "-2"},
        {90.0f, true, "90"},
        {-2.5f, true, "-2.500000e+00"},
        {0.5f, false, ""},
    };
    for (const auto& c : kCases) {
        TScript::ClearTranscript();
        TScript::CancelInput();
        float fValue = 42.0f;
        EXPECT_EQ(AskFloat(fValue, c.fCurrent, c.bShow, "prompt", "TITLE"), 0);
        const auto inputs = TScript::Records("input");
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_EQ(inputs[0].sDetail, c.pszShown) << c.fCurrent;
    }
}

TEST_F(AskFloatTest, OkStoresTheNumberAndCancelLeavesTheValue)
{
    TScript::AnswerInput("12");
    float fValue = 1.0f;
    EXPECT_EQ(AskFloat(fValue, 1.0f, true, "max time (hours)", "KIVA"), 1);
    EXPECT_FLOAT_EQ(fValue, 12.0f);
    const auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].sCaption, "KIVA");
    EXPECT_EQ(inputs[0].sText, "max time (hours)");
    EXPECT_EQ(inputs[0].sOwner, "none");

    TScript::CancelInput();
    EXPECT_EQ(AskFloat(fValue, 3.0f, true), 0);
    EXPECT_FLOAT_EQ(fValue, 12.0f);
    EXPECT_EQ(TScript::Records("input").back().sCaption, "enter float");  // default title
    EXPECT_EQ(TScript::Records("input").back().sText, "");                // no prompt given
    EXPECT_TRUE(TScript::Records("beep").empty());
}

TEST_F(AskFloatTest, RejectedTextBeepsAndIsOfferedAgainUntilANumber)
{
    TScript::AnswerInput("abc");
    TScript::AnswerInput("-0");
    TScript::AnswerInput("4,5");
    TScript::AnswerInput("12abc");
    TScript::AnswerInput("4.5");
    float fValue = 5.0f;
    EXPECT_EQ(AskFloat(fValue, 5.0f, true), 1);
    EXPECT_FLOAT_EQ(fValue, 4.5f);
    EXPECT_EQ(TScript::Records("beep").size(), 4u);
    const auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 5u);
    EXPECT_EQ(inputs[1].sDetail, "abc");  // the text as the user left it
    EXPECT_EQ(inputs[2].sDetail, "-0");
    EXPECT_EQ(inputs[3].sDetail, "4,5");
    EXPECT_EQ(inputs[4].sDetail, "12abc");
}

TEST_F(AskFloatTest, PositiveVariantRejectsNegativeNumbersAndAcceptsZero)
{
    TScript::AnswerInput("-3");
    TScript::AnswerInput("0");
    float fValue = 5.0f;
    EXPECT_EQ(AskPositiveFloat(fValue, 5.0f, false), 1);
    EXPECT_FLOAT_EQ(fValue, 0.0f);
    EXPECT_EQ(TScript::Records("beep").size(), 1u);
    EXPECT_EQ(TScript::Records("input").front().sCaption, "enter positive float");

    TScript::AnswerInput("-3");
    TScript::CancelInput();
    fValue = 8.0f;
    EXPECT_EQ(AskPositiveFloat(fValue, 8.0f, true, "number of threads", "SET PREFERENCE"), 0);
    EXPECT_FLOAT_EQ(fValue, 8.0f);
}

TEST_F(AskFloatTest, RangedVariantOffersANumberOutsideItsRangeAgain)
{
    for (const char* pszText : {"0.5", "1e30", "-1e9", "0x10", "nan"}) TScript::AnswerInput(pszText);
    TScript::AnswerInput("100");
    float fValue = 5.0f;
    EXPECT_EQ(AskFloatInRange(nullptr, fValue, 5.0f, true, "threshold", "SET PREFERENCE", 1.0f, 100.0f), 1);
    EXPECT_FLOAT_EQ(fValue, 100.0f);  // the limits themselves are inside
    EXPECT_EQ(TScript::Records("beep").size(), 5u);
    EXPECT_EQ(TScript::Records("input").back().sDetail, "nan");

    TScript::AnswerInput("1e30");
    TScript::CancelInput();
    EXPECT_EQ(AskFloatInRange(nullptr, fValue, 5.0f, true, "threshold", "SET PREFERENCE", 1.0f, 100.0f), 0);
    EXPECT_FLOAT_EQ(fValue, 100.0f);
}
