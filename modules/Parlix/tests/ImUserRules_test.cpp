/*
 * Pins two rules as plain function calls, with no bus or module running: which text passes as a
 * plain dbid, and which code a failed login gives.
 */
#include <gtest/gtest.h>

#include <string>

#include "ImUser.h"

namespace {

TEST(ImUserRules, PlainDbid) {
  EXPECT_TRUE(parlix::IsPlainDbid("db-1"));
  EXPECT_TRUE(parlix::IsPlainDbid("A_z-09"));
  // The length limit is inclusive: 64 characters pass, 65 fail.
  EXPECT_TRUE(parlix::IsPlainDbid(std::string(64, 'x')));
  EXPECT_FALSE(parlix::IsPlainDbid(std::string(65, 'x')));
  EXPECT_FALSE(parlix::IsPlainDbid(".."));
  EXPECT_FALSE(parlix::IsPlainDbid("a b"));
  EXPECT_FALSE(parlix::IsPlainDbid(std::string("a\0b", 3)));
}

TEST(ImUserRules, EveryFailedLoginIsNonZeroForTheGui) {
  EXPECT_EQ(parlix::LoginFailureCode(ERESULTCODE_FAILURE_IMLOGIN), 1);
  EXPECT_EQ(parlix::LoginFailureCode(ERESULTCODE_FAILURE_ORGDISABLED), 4);
  // Even 0 and the success code come back as 1.
  for (const int other :
       {0, int{QUARV_SUCCESS}, int{ERESULTCODE_FAILURE_PROTOCOL}, int{ERESULTCODE_FAILURE_REGISTER}, 99})
    EXPECT_EQ(parlix::LoginFailureCode(other), 1) << other;
}

}  // namespace
