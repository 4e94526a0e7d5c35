/*
 * Pins which texts count as a business id, and the trip from an id to its derived names and back.
 * One valid id yields every name of a layout, and those names are then fed to the reverse lookup.
 */
#include "core/books_layout.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tavoro::core {
namespace {

TEST(BooksLayout, BusinessIdsAreEightToThirtyTwoLowerCaseLettersAndDigits) {
  EXPECT_TRUE(is_business_id("abcd2345"));
  EXPECT_TRUE(is_business_id("k7x2m4q9w3e5r6t8"));
  EXPECT_TRUE(is_business_id(std::string(32, 'z')));
  // Seven and 33 characters sit just outside the range. The last text has a permitted length, so
  // only its NUL byte can refuse it; its literal is split because \0 followed by digits would read
  // as a longer octal escape.
  const std::string refused[] = {"abcd234",
                                 std::string(33, 'a'),
                                 "Abcd2345",
                                 "abcd-234",
                                 "abcd 234",
                                 "abcd.234",
                                 "",
                                 std::string("abcd\0"
                                             "234",
                                             8)};
  for (const std::string& text : refused) EXPECT_FALSE(is_business_id(text)) << text;
}

TEST(BooksLayout, NamesComeFromTheIdAndTheWorkerNameLeadsBack) {
  const auto layout = books_layout("k7x2m4q9w3e5r6t8");
  // Stops the test here, since the lines below dereference the layout.
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->root, "tavoro-books");
  EXPECT_EQ(layout->folder, "tavoro-books/k7x2m4q9w3e5r6t8");
  EXPECT_NE(layout->worker_name, layout->lock_name);
  EXPECT_EQ(business_id_from_worker_name(layout->worker_name), "k7x2m4q9w3e5r6t8");

  EXPECT_EQ(books_layout("../etc"), std::unexpected(invalid_input(kInvalidBusinessId)));
  EXPECT_EQ(business_id_from_worker_name(layout->lock_name), std::nullopt);
  EXPECT_EQ(business_id_from_worker_name(std::string(kBooksWorkerPrefix) + "short"), std::nullopt);
  EXPECT_EQ(business_id_from_worker_name("k7x2m4q9w3e5r6t8"), std::nullopt);
}

}  // namespace
}  // namespace tavoro::core
