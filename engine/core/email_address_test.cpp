/*
 * Runs is_valid_email over addresses it must accept and others it must refuse.
 */
#include "core/email_address.hpp"

#include <gtest/gtest.h>

namespace tavoro::core {
namespace {

TEST(EmailAddress, ShapeRule) {
  // The last address has a two-byte letter on both sides of the at sign: letters outside ASCII are
  // allowed.
  for (std::string_view good :
       {"owner@duka.co.ke", "a@b.c", "first.last+tag@mail.example", "\xc3\xa9@\xc3\xa9.ke"}) {
    EXPECT_TRUE(is_valid_email(good)) << good;
  }
  // The trailing tab is refused, not trimmed.
  for (std::string_view bad : {
           "", "duka.co.ke", "a@@b.ke", "a@b@c.ke", "@duka.ke", "a@duka", "a@duka.", "a@.duka",
           "a @duka.ke", "a@duka.ke\t",
           "a\xc2\xa0@duka.ke",      // no-break space
           "a@duka\xe3\x80\x80.ke",  // ideographic space
       }) {
    EXPECT_FALSE(is_valid_email(bad)) << bad;
  }
}

}  // namespace
}  // namespace tavoro::core
