/*
 * Checks that each thread has its own last error, starting at ERROR_SUCCESS, and that setting it
 * leaves other threads' values alone.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/system/lasterror.h"

TEST(LastError, IsKeptPerThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD seenByOther = 1234;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_FILE_NOT_FOUND);
    });
    other.join();
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}
