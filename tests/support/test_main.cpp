// Common main of the test programs. Widget tests run without a display; the
// variable is set before any Qt code runs, so a test program started by hand
// behaves as under CTest.
#include <cstdlib>

#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
// Under the thread sanitizer (SANITIZE=thread ./dev.sh build), which sees into our code only:
// Qt's own library is not instrumented, and its mutexes wait on futexes the sanitizer cannot
// follow, so what it allocates and hands between threads would be reported. Its calls of the
// sanitizer's hooks are ignored (the fields of its containers that our code reads and writes
// stay checked), as is the time-zone setup of the C library.
extern "C" const char *__tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n"
           "mutex:QWriteLocker::unlock\n"
           "race:tzset_internal\n";
}
#endif

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
