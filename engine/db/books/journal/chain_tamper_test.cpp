// A sealed line changed in the book file itself, byte for byte, by something
// other than the engine: the chain walk names the entry it belongs to.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/fixed_host.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Posts three entries through the engine, closes the book, changes one letter of the second
// entry's memo in the raw file and expects the reopened book to report a broken chain at entry 2.
// The fixture gives each test a temporary directory, removed afterwards, and one fixed host that
// supplies clock and ids to both openings.
class ChainTamperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavoro-tamper-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so the pattern has to be a writable
    // array and is copied to dir only after the call.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  core::Result<BooksContext> open() {
    return open_books_file(path().string(), test_support::fixed_clock(host),
                           test_support::counting_ids(host));
  }
  std::filesystem::path path() const { return dir / "books.sqlite3"; }

  std::filesystem::path dir;
  std::shared_ptr<test_support::FixedHost> host = std::make_shared<test_support::FixedHost>();
};

// The two lines sum to zero, 500 and -500, and only the memo differs from one posting to the next.
std::vector<Json> entry_with_line_memo(std::string_view memo) {
  return {Json{{"date", "2024-02-10"},
               {"memo", "Till"},
               {"source", "manual"},
               {"lines",
                {{{"accountId", "cash"}, {"amount", 500}, {"memo", memo}},
                 {{"accountId", "sales"}, {"amount", -500}}}}}};
}

TEST_F(ChainTamperTest, OneByteOfALineInTheFileBreaksTheChainAtItsEntry) {
  {
    auto books = open();
    ASSERT_TRUE(books) << books.error().message;
    ASSERT_TRUE(
        sql_execute_batch(books->connection,
                          "INSERT INTO accounts(id,code,name,type) VALUES"
                          "('cash','1000','Cash','asset'),('sales','4000','Sales','income')"));
    for (const char* memo : {"first-line-memo", "second-line-memo", "third-line-memo"}) {
      const auto posted = dispatch(*books, "postEntry", entry_with_line_memo(memo));
      ASSERT_TRUE(posted) << posted.error().message;
    }
    // Shows the chain whole before the change, so the later verdict can only come from the changed
    // byte.
    EXPECT_EQ(dispatch(*books, "verifyChain", {})->dump(), R"({"ok":true})");
  }  // closing checkpoints the log into the file

  std::string bytes;
  {
    std::ifstream in(path(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::size_t at = bytes.find("second-line-memo");
  ASSERT_NE(at, std::string::npos);
  // The letter is swapped for one of the same length, so sizes and offsets in the SQLite file
  // still hold and the book opens normally.
  bytes[at] = 'S';
  {
    std::ofstream out(path(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  auto reopened = open();
  ASSERT_TRUE(reopened) << reopened.error().message;
  const auto verdict = dispatch(*reopened, "verifyChain", {});
  ASSERT_TRUE(verdict) << verdict.error().message;
  EXPECT_EQ(verdict->dump(),
            R"({"ok":false,"brokenAtSeq":2,"reason":"content does not match hash"})");
}

}  // namespace
}  // namespace tavoro::db
