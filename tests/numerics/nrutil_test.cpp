// One-based arrays, the error box and the polling point.
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <sys/resource.h>

using tolvex_test::ErrorBoxRecorder;

// Checks the offset-based vector and matrix allocators, the error box and the key polling hook.
// Each array is freed with the bounds it was allocated with, because its pointer is indexed from
// the lower bound. Fatal errors end the process, so those cases run in death tests. The error
// handler and the polling hook outlive a single test, so a test that replaces one puts the
// previous one back.
TEST(OneBasedArrays, VectorsAreZeroFilledOverTheirWholeRange) {
    const int n = 17;
    float* v = vector(1, n);
    float* v0 = vector(0, n);
    int* iv = ivector(0, n);
    double* dv = dvector(1, n);
    for (int k = 1; k <= n; ++k) {
        EXPECT_EQ(v[k], 0.0f) << k;
        EXPECT_EQ(dv[k], 0.0) << k;
    }
    for (int k = 0; k <= n; ++k) {
        EXPECT_EQ(v0[k], 0.0f) << k;
        EXPECT_EQ(iv[k], 0) << k;
    }
    // The spare elements may be touched: index nl - 1 of every vector, nh + 1 of a float vector.
    v[0] = 1.0f;
    v[n + 1] = 2.0f;
    dv[0] = 3.0;
    // The lower bound of iv is 0, so its spare element sits at index -1.
    iv[-1] = 4;
    free_vector(v, 1, n);
    free_vector(v0, 0, n);
    free_ivector(iv, 0, n);
    free_dvector(dv, 1, n);
}

TEST(OneBasedArrays, VectorWithOtherLowerBound) {
    double* v = dvector(-3, 3);
    for (int k = -3; k <= 3; ++k)
        v[k] = k;
    EXPECT_EQ(v[-3] + v[3], 0.0);
    free_dvector(v, -3, 3);
}

TEST(OneBasedArrays, MatrixRowsAreContiguous) {
    float** m = matrix(1, 3, 1, 4);
    // Rows 1 to 4 wide lie end to end, so row pointers differ by the column count.
    EXPECT_EQ(m[2], m[1] + 4);
    EXPECT_EQ(m[3], m[1] + 8);
    float value = 0;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j)
            m[i][j] = ++value;
    const float* run = &m[1][1];
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(run[k], k + 1) << "element " << k << " of the row-ordered block";
    free_matrix(m, 1, 3, 1, 4);

    double** d = dmatrix(0, 2, 0, 1);
    EXPECT_EQ(d[1], d[0] + 2);
    d[2][1] = 5;
    free_dmatrix(d, 0, 2, 0, 1);
    int** im = imatrix(1, 2, 3, 5);
    // Columns 3 to 5 are three wide, and both row pointers carry the same column offset, so the
    // difference is 3.
    EXPECT_EQ(im[2], im[1] + 3);
    im[2][5] = 1;
    free_imatrix(im, 1, 2, 3, 5);
}

TEST(OneBasedArrays, EmptyRangesAndNullArraysAreHarmless) {
    float* v = vector(1, 0);
    ASSERT_NE(v, nullptr);
    free_vector(v, 1, 0);
    free_vector(nullptr, 1, 10);
    free_ivector(nullptr, 1, 10);
    free_dvector(nullptr, 1, 10);
    free_matrix(nullptr, 1, 10, 1, 10);
    free_dmatrix(nullptr, 1, 10, 1, 10);
    free_imatrix(nullptr, 1, 10, 1, 10);

    // A matrix without rows still owns its row-pointer block; the sanitizer build catches a write past it.
    double** m = dmatrix(1, 0, 1, 3);
    ASSERT_NE(m, nullptr);
    free_dmatrix(m, 1, 0, 1, 3);
    // Rows 5 to 4 are empty as well, with a lower bound other than 1.
    float** f = matrix(5, 4, 1, 1);
    ASSERT_NE(f, nullptr);
    free_matrix(f, 5, 4, 1, 1);
}

#if defined(__SANITIZE_ADDRESS__)
// The second test is nested because a preprocessor without __has_feature could not parse the call
// in the same condition.
#define TOLVEX_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVEX_UNDER_ASAN 1
#endif
#endif

#ifndef TOLVEX_UNDER_ASAN
// Limits the address space of the death-test child so that a large request fails in malloc.
static void LimitAddressSpace() {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 1ull << 30; // 1 GiB
    setrlimit(RLIMIT_AS, &limit);
}
#endif

TEST(OneBasedArraysDeathTest, AllocationFailureIsFatalWithItsMessage) {
#ifdef TOLVEX_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
    const int big = 600'000'000; // 2.4 GB of floats, 4.8 GB of doubles or row pointers
    // The comma operator lowers the limit first and then allocates, both inside the child, so the
    // parent keeps its address space. The message is a regular expression, hence the escaped
    // parentheses.
    EXPECT_EXIT((LimitAddressSpace(), vector(1, big)), ::testing::ExitedWithCode(0),
                "allocation failure in vector\\(\\)");
    EXPECT_EXIT((LimitAddressSpace(), ivector(1, big)), ::testing::ExitedWithCode(0),
                "allocation failure in ivector\\(\\)");
    EXPECT_EXIT((LimitAddressSpace(), dvector(1, big)), ::testing::ExitedWithCode(0),
                "allocation failure in dvector\\(\\)");
    // Message 1 belongs to the row-pointer block, which is huge here because of the row count.
    EXPECT_EXIT((LimitAddressSpace(), dmatrix(1, big, 1, 1)), ::testing::ExitedWithCode(0),
                "allocation failure 1 in matrix\\(\\)");
    // Two row pointers fit easily; the element block of 2 * 600,000,000 ints does not, which gives
    // message 2.
    EXPECT_EXIT((LimitAddressSpace(), imatrix(1, 2, 1, big)), ::testing::ExitedWithCode(0),
                "allocation failure 2 in matrix\\(\\)");
#endif
}

TEST(ErrorBox, HandlerReceivesTextAndIsRestored) {
    // The setter returns the handler it replaces, so this pair of calls reads the current one and
    // puts it back.
    ErrorBoxHandler before = SetErrorBoxHandler(nullptr); // the default
    SetErrorBoxHandler(before);
    {
        ErrorBoxRecorder boxes;
        ShowError("\n\aAttention: could not open x", 0);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Text(), "\n\aAttention: could not open x");
        EXPECT_EQ(boxes.Boxes()[0].fatal, 0);
    }
    // Getting the same handler back shows that the recorder restored it at the end of its scope.
    EXPECT_EQ(SetErrorBoxHandler(before), before);
}

TEST(ErrorBoxDeathTest, FatalErrorEndsTheRunAfterTheHandler) {
    EXPECT_EXIT(ShowError("Singular matrix in routine ludcmp", 1), ::testing::ExitedWithCode(0),
                "Singular matrix in routine ludcmp");
    // nrerror takes no fatal flag, yet ends the run with exit code 0 too.
    EXPECT_EXIT(nrerror("bad args in savgol"), ::testing::ExitedWithCode(0), "bad args in savgol");
}

static bool AlwaysPressed() {
    return true;
}

TEST(Polling, KeyPressedCallsTheInstalledHook) {
    // Without a hook the answer is false, so no earlier test may leave one installed.
    EXPECT_FALSE(KeyPressed());
    KeyPollHook previous = SetKeyPollHook(&AlwaysPressed);
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(SetKeyPollHook(nullptr), &AlwaysPressed);
    EXPECT_FALSE(KeyPressed());
    SetKeyPollHook(previous);
}

TEST(OneBasedArrays, CopiesAreIndependentAndNullForNothing) {
    float f[4] = {0.f, 1.5f, -2.f, 3.f};
    // 1e-300 is below the float range and would turn into 0 if the copy went through float.
    double d[3] = {0.0, 1e-300, 7.0};
    float* fc = copy_vector(f, 3);
    double* dc = copy_dvector(d, 2);
    // Changing the source after the copy shows that fc has its own storage: fc[2] stays -2.
    f[2] = 99.f;
    EXPECT_EQ(fc[1], 1.5f);
    EXPECT_EQ(fc[2], -2.f);
    EXPECT_EQ(fc[3], 3.f);
    EXPECT_EQ(dc[1], 1e-300);
    EXPECT_EQ(dc[2], 7.0);
    free_vector(fc, 1, 3);
    free_dvector(dc, 1, 2);
    EXPECT_EQ(copy_vector(nullptr, 3), nullptr);
    EXPECT_EQ(copy_dvector(d, 0), nullptr);
}
