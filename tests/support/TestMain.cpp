// Entry of every test program: headless host and reference device unless the
// environment says otherwise, and the source and binary folders for fixtures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("WIN32_HOST", "headless", 0);
    setenv("D3D8_HAL", "0", 0);
    setenv("PV_SOURCE_DIR", PV_SOURCE_DIR, 0);
    setenv("PV_BIN_DIR", PV_BIN_DIR, 0);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
