/*
 * Pins four Windows types to four bytes and checks that S_FALSE counts as success.
 */
#include <gtest/gtest.h>

#include "platform/wintypes.h"

TEST(WinTypes, WidthsMatchTheStoredFormats)
{
    EXPECT_EQ(sizeof(BOOL), 4u);
    EXPECT_EQ(sizeof(DWORD), 4u);
    EXPECT_EQ(sizeof(LONG), 4u);
    EXPECT_EQ(sizeof(HRESULT), 4u);
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
}
