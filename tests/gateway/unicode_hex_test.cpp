#include "gateway/unicode_hex.h"

#include <gtest/gtest.h>

TEST(UnicodeHex, Placeholder) { EXPECT_TRUE(gateway::EncodeUnicodeHex(u"A")); }
