/*
 * Checks how split_schema_batches cuts schema text, first on small texts with their exact batches,
 * then on the built-in schema, where only the opening of each batch is checked. The first part
 * fixes when a block line may cut; the second shows that the real schema keeps to that form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/base/books_schema.hpp"

namespace tavoro::db {
namespace {

using Batches = std::vector<std::string>;

TEST(SchemaBatches, BlockLinesCutOnlyBetweenStatements) {
  // `batches` holds the expected text in full, since comments, indentation and blank lines must
  // survive the cut. Only carriage returns before line feeds may go.
  struct Case {
    const char* name;
    std::string text;
    Batches batches;
  };
  const Case cases[] = {
      {"CRLF line ends become LF and block lines start batches",
       "PRAGMA x;\r\n-- block: a\r\nCREATE TABLE a(x);\r\n",
       {"PRAGMA x;\n", "-- block: a\nCREATE TABLE a(x);\n"}},
      {"a block line inside a CREATE TABLE marks columns",
       "CREATE TABLE t(\n  a TEXT,\n  -- block: dims\n  b TEXT\n);\n-- block: next\nSELECT 1;\n",
       {"CREATE TABLE t(\n  a TEXT,\n  -- block: dims\n  b TEXT\n);\n",
        "-- block: next\nSELECT 1;\n"}},
      {"an indented block line counts; a comment after the semicolon closes nothing",
       "SELECT 1; -- done\n   -- block: b\nSELECT 2;\n",
       {"SELECT 1; -- done\n", "   -- block: b\nSELECT 2;\n"}},
      {"a statement open over comment lines keeps the block line in it",
       "SELECT 1 -- not yet;\n-- block: c\n;\n",
       {"SELECT 1 -- not yet;\n-- block: c\n;\n"}},
      {"semicolons inside a trigger body close nothing",
       "create trigger t after insert on a\nbegin\n  select 1;\n-- block: inside\n  select 2;\n"
       "END;\n-- block: after\nSELECT 3;\n",
       {"create trigger t after insert on a\nbegin\n  select 1;\n-- block: inside\n  select 2;\n"
        "END;\n",
        "-- block: after\nSELECT 3;\n"}},
      {"a body closes at a line ending in ' END;', also on its own first line",
       "CREATE TRIGGER t BEFORE DELETE ON a BEGIN SELECT 1; END;\n-- block: d\nSELECT 4;\n",
       {"CREATE TRIGGER t BEFORE DELETE ON a BEGIN SELECT 1; END;\n", "-- block: d\nSELECT 4;\n"}},
      {"a block line first cuts nothing; a batch of comments alone is kept",
       "-- block: first\n-- block: second\nSELECT 1;\n\n  \n-- block: third\n",
       {"-- block: first\n", "-- block: second\nSELECT 1;\n\n  \n", "-- block: third\n"}},
      {"blank text gives no batch", "\r\n  \n", {}},
  };
  // The name is printed on a mismatch, as the cases share one assertion.
  for (const Case& c : cases) {
    EXPECT_EQ(split_schema_batches(c.text), c.batches) << c.name;
  }
}

TEST(SchemaBatches, TheBuiltInSchemaStartsWithTheApplicationId) {
  const std::string_view text = books_schema_text();
  EXPECT_TRUE(text.starts_with("PRAGMA application_id = 1279672643;\n"));
  const Batches batches = split_schema_batches(text);
  // Stops the test if there are too few batches, so that the first can be read and the loop below
  // sees at least two.
  ASSERT_GE(batches.size(), 3u);
  EXPECT_TRUE(batches[0].starts_with("PRAGMA application_id"));
  for (std::size_t i = 1; i < batches.size(); ++i) {
    EXPECT_TRUE(batches[i].starts_with("-- block:")) << batches[i];
  }
}

}  // namespace
}  // namespace tavoro::db
