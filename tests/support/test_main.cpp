// Common main of the test programs. Widget tests run without a display; the
// variable is set before any Qt code runs, so a test program started by hand
// behaves as under CTest.
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
