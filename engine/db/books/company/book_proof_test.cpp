/*
 * Builds database images in memory and runs them through prove_book_file beside an open fixture
 * book. A complete image must come back as a connection that can be queried, and a list of broken
 * ones must each be refused. The open book and the good image hold different business types, so a
 * proof that wrote into the open book would show in the last check.
 */
#include "db/books/company/book_proof.hpp"

#include <gtest/gtest.h>

#include <string>

#include "db/base/book_image.hpp"
#include "db/base/book_open.hpp"
#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

using BookProofTest = test_support::BooksTest;

// The image of an in-memory database after `sql` ran on it.
std::string image_after(std::string_view sql, bool with_schema) {
  auto source = Connection::open_memory();
  EXPECT_TRUE(source);
  // Without the schema the image holds only what `sql` makes, which gives the refused cases their
  // databases without tables.
  if (with_schema) {
    EXPECT_TRUE(prepare_books_database(*source));
  }
  EXPECT_TRUE(sql_execute_batch(*source, sql));
  return serialize_main_database(*source).value_or("");
}

TEST_F(BookProofTest, AFileBroughtInWholeMustAlreadyBeABook) {
  BooksContext* book = &*ctx;
  ASSERT_TRUE(set_meta_value(*book, "business.type", "shop"));

  const std::string image = image_after("INSERT INTO meta VALUES('business.type','farm')", true);
  auto proven = prove_book_file(*book, image, 1'700'000'000'000);
  ASSERT_TRUE(proven) << proven.error().code;
  EXPECT_EQ(query_scalar(*proven, "SELECT value FROM meta WHERE key='business.type'"),
            SqlValue(std::string("farm")));
  EXPECT_EQ(test_support::query_int(*proven, "SELECT count(*) FROM tavoro_sync_context"), 1);

  const std::string our_id = "PRAGMA application_id=" + std::to_string(kBooksApplicationId);
  // Creating and dropping `t` leaves a database that was written to but has no table. The header
  // case replaces the first 15 bytes, so only the digit of the header string changes and the
  // length stays the same.
  const struct {
    std::string file;
    std::string_view label;
  } refused[] = {
      {image_after(our_id, false), "our application id on a database without tables"},
      {image_after("CREATE TABLE t(x); DROP TABLE t;", false), "a database without tables"},
      {image.substr(0, kMinBookFileBytes - 1), "shorter than the SQLite header"},
      {"SQLite format 4" + image.substr(15), "another header"},
      {image_after("CREATE TABLE extra(x)", true), "a table outside the schema"},
  };
  for (const auto& c : refused) {
    const auto outcome = prove_book_file(*book, c.file, 1'700'000'000'000);
    ASSERT_FALSE(outcome) << c.label;
    EXPECT_EQ(outcome.error().code, "INVALID_DATABASE") << c.label;
  }
  const auto kept = get_meta_value(*book, "business.type");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->value_or(""), "shop") << "proving reads the open book only";
}

}  // namespace
}  // namespace tavoro::db
