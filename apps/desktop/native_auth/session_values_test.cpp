/*
 * Checks the token form at its length limits and by its letters, the reading and writing of the
 * revoke list, and the queue's limit of eight together with the removal of finished tokens.
 */
#include "desktop/native_auth/session_values.hpp"

#include <gtest/gtest.h>

namespace tavoro::desktop::native_auth {
namespace {

using Tokens = std::vector<std::string>;

TEST(SessionValues, TokenForm) {
  EXPECT_TRUE(is_session_token(std::string(16, 'a')));
  EXPECT_TRUE(is_session_token(std::string(256, 'Z')));
  EXPECT_TRUE(is_session_token("abc.DEF-ghi_0123"));
  EXPECT_FALSE(is_session_token(std::string(15, 'a')));
  EXPECT_FALSE(is_session_token(std::string(257, 'a')));
  // This text and the next two have 17 characters, a valid length, so the one foreign character
  // alone makes them fail.
  EXPECT_FALSE(is_session_token("abcdefgh ijklmnop"));
  EXPECT_FALSE(is_session_token("abcdefgh/ijklmnop"));
  EXPECT_FALSE(is_session_token("abcdefghijklmnop\n"));
}

TEST(SessionValues, RevokeListReadsLinesAndWritesThemJoined) {
  // Splits into "a\r", "", "b", "\r" and "c\r"; the second and fourth end up empty and are
  // skipped.
  EXPECT_EQ(parse_revoke_list("a\r\n\nb\n\r\nc\r"), (Tokens{"a", "b", "c"}));
  EXPECT_EQ(parse_revoke_list(""), Tokens{});
  EXPECT_EQ(join_revoke_list({"a", "b"}), "a\nb");
  EXPECT_EQ(join_revoke_list({}), "");
}

TEST(SessionValues, QueueKeepsTheNewestEightAndMovesARepeatToTheEnd) {
  Tokens eight;
  for (int i = 1; i <= 8; ++i) eight.push_back("t" + std::to_string(i));

  auto ninth = queue_revoke(eight, "t9");
  EXPECT_EQ(ninth.pending, (Tokens{"t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"}));
  EXPECT_EQ(ninth.dropped, Tokens{"t1"});

  // `eight` was passed by value above and is still t1 to t8, so moving t3 leaves eight tokens and
  // drops none.
  auto again = queue_revoke(eight, "t3");
  EXPECT_EQ(again.pending, (Tokens{"t1", "t2", "t4", "t5", "t6", "t7", "t8", "t3"}));
  EXPECT_TRUE(again.dropped.empty());

  EXPECT_EQ(without_done({"a", "b", "c", "d"}, {"c", "a", "x"}), (Tokens{"b", "d"}));
}

}  // namespace
}  // namespace tavoro::desktop::native_auth
