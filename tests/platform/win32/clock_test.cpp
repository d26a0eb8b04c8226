// Clocks and MulDiv.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

namespace {

TEST(Clocks, PerformanceCounterIsAMonotonicNanosecondClockAgreeingWithTheMillisecondOne)
{
    LARGE_INTEGER frequency{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 1000000000);
    LARGE_INTEGER first{}, second{};
    ASSERT_TRUE(QueryPerformanceCounter(&first));
    const DWORD firstMs = timeGetTime();
    Sleep(30);
    QueryPerformanceCounter(&second);
    const DWORD secondMs = timeGetTime();
    EXPECT_GE(second.QuadPart - first.QuadPart, 30000000);
    EXPECT_GE(secondMs - firstMs, 29u);
    // Both read one clock: the millisecond reading is the counter's in milliseconds.
    EXPECT_LE(std::llabs(int64_t(secondMs) - int64_t(uint64_t(second.QuadPart / 1000000) & 0xFFFFFFFFu)), 2);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    EXPECT_EQ(timeBeginPeriod(1), MMRESULT(TIMERR_NOERROR));
    EXPECT_EQ(timeEndPeriod(1), MMRESULT(TIMERR_NOERROR));
}

struct MulDivCase {
    int number, numerator, denominator, expected;
};

TEST(MulDiv, RoundsHalfAwayFromZeroWithoutOverflowAndRejectsZero)
{
    const MulDivCase cases[] = {
        {10, 3, 4, 8},         // 7.5 rounds up
        {-10, 3, 4, -8},       // and away from zero when negative
        {8, 96, 72, 11},       // 10.67: the point-size conversion of dialog fonts
        {2000000000, 3, 2, -1},  // 3e9 does not fit: -1
        {2000000000, 2, 4, 1000000000},  // the product is formed in 64 bits
        {5, 1, 0, -1},
        {7, -1, -2, 4},        // 3.5 with both signs negative
    };
    for (const MulDivCase& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

}  // namespace
