// The register CSV through the entry: exported as at a date with its texts
// guarded against spreadsheet formulas, and read back into a book that starts
// the day after as opening assets, all rows or none.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/assets/testing/asset_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Checks the register CSV in both directions against exact text. The main test builds a register,
// exports it, imports it into a second book that starts the next day, and exports again to show
// that the text has not changed. A table of faulty files then fixes the answer to each fault and
// shows that no asset is left behind. The fixture class opens the extra books and gives each a
// class of the same id, because a register row names its class by id.
constexpr std::string_view kHeader =
    "tag,name,class_id,branch,custodian_employee,acquisition_date,cost_minor,residual_minor,"
    "accumulated_depreciation_minor,depreciated_to,serial,notes,status,bill_line_reference\r\n";

class AssetCsvTest : public test_support::AssetTest {
 public:
  // A second book starting on `start`, with the module on and the class of
  // the same id over its own accounts.
  BooksContext& other_book(std::string_view start) {
    auto opened = test_support::open_memory_test_books(host);
    EXPECT_TRUE(opened);
    others.push_back(std::make_unique<BooksContext>(std::move(*opened)));
    BooksContext& book = *others.back();
    EXPECT_TRUE(dispatch(book, "setupCompany",
                         test_support::json_args(test_support::asset_book_setup(start))));
    EXPECT_TRUE(sql_execute(book.connection,
                            "INSERT OR REPLACE INTO modules(id,enabled,changed_at) VALUES(?,1,?)",
                            {std::string("assets"), std::string(test_support::kFixedNow)}));
    Json klass = class_input("Computers", "straight_line", 10);
    for (const char* key :
         {"costAccount", "accumulatedAccount", "expenseAccount", "gainLossAccount"}) {
      // Account ids differ from book to book, so each of the four is carried over by its code: the
      // id in the first book gives the code, and the code gives the id in this one.
      const auto code = query_scalar(db(), "SELECT code FROM accounts WHERE id=?",
                                     {klass[key].get<std::string>()});
      const auto id = query_scalar(book.connection, "SELECT id FROM accounts WHERE code=?",
                                   {std::get<std::string>(*code)});
      klass[key] = std::get<std::string>(*id);
    }
    // The id is fixed because the class_id cells of the exported rows say "computers" and have to
    // find a class here.
    klass["id"] = "computers";
    EXPECT_TRUE(dispatch(book, "saveAssetClass", std::vector<Json>{klass}));
    return book;
  }

  // Each book sits behind its own pointer, so a reference returned earlier stays valid when
  // another book makes the vector grow.
  std::vector<std::unique_ptr<BooksContext>> others;
};

TEST_F(AssetCsvTest, TheRegisterTravelsToABookThatStartsTheDayAfter) {
  Json klass = class_input("Computers", "straight_line", 10);
  klass["id"] = "computers";
  ok("saveAssetClass", {klass});
  buy("computers", "2024-01-01", 1'000, {{"name", "=SUM(A1)"}, {"notes", "Desk 4, upstairs"}});
  buy("computers", "2024-06-01", 2'000,
      {{"name", "'Quoted"}, {"residual", 500}, {"serial", "SN-1"}});
  const std::string sold = buy("computers", "2024-01-01", 700, {{"name", "Old phone"}});
  // Covers January to August. Over 10 months the first asset loses 100 a month, 800 in all. The
  // second loses (2000 - 500) / 10 = 150 a month from June, so 450 over three months.
  ok("catchUpDepreciation", {Json("2024-01"), Json("2024-08")});
  // The disposal falls before the export date, so the phone still has a row but with cost and
  // depreciation at 0 and the status disposed.
  ok("disposeAsset",
     {Json{{"assetId", sold}, {"date", "2024-09-01"}, {"proceeds", 0}, {"note", "Lost"}}});
  const std::string text = ok("assetExportCsv", {Json{{"asAt", "2024-12-31"}}}).get<std::string>();
  // Comparing the whole text fixes the guards, the quoting of the cell that holds a comma, the
  // empty cells and the CRLF line ends at once.
  EXPECT_EQ(text,
            std::string(kHeader) +
                "AST-00001,'=SUM(A1),computers,,,2024-01-01,1000,0,800,2024-12-31,,"
                "\"Desk 4, upstairs\",active,\r\n"
                "AST-00002,''Quoted,computers,,,2024-06-01,2000,500,450,2024-12-31,SN-1,,"
                "active,\r\n"
                "AST-00003,Old phone,computers,,,2024-01-01,0,0,0,2024-12-31,,,disposed,\r\n");

  // The export puts 2024-12-31 in every depreciated_to cell, and opening assets must be
  // depreciated through the day before the books start, so this book has to start on 2025-01-01.
  BooksContext& next = other_book("2025-01-01");
  // A disposed row anywhere refuses the whole file.
  const auto refused = dispatch(next, "assetImportCsv", std::vector<Json>{Json(text)});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "Import active assets with all register columns; keep disposed assets in the source "
            "history");
  // Cutting at the third tag leaves the header and the two active rows, each with its line end.
  const std::string active = text.substr(0, text.find("AST-00003"));
  const auto imported = dispatch(next, "assetImportCsv", std::vector<Json>{Json(active)});
  ASSERT_TRUE(imported) << imported.error().message;
  ASSERT_EQ(imported->size(), 2u);
  // The apostrophe that the export added as a guard is gone, and the name is again what was typed
  // in the first book.
  EXPECT_EQ((*imported)[0]["input"]["name"], "=SUM(A1)");
  EXPECT_EQ((*imported)[0]["input"]["notes"], "Desk 4, upstairs");
  EXPECT_EQ((*imported)[1]["input"]["name"], "'Quoted");
  EXPECT_EQ((*imported)[1]["residual"], 500);
  // The depreciation accumulated in the old book, 3 × 150, arrives as the opening amount.
  EXPECT_EQ((*imported)[1]["input"]["openingDepreciation"], 450);
  EXPECT_TRUE((*imported)[1]["input"]["opening"].get<bool>());
  // The same register exported from the new book reads as it left.
  const auto again =
      dispatch(next, "assetExportCsv", std::vector<Json>{Json{{"asAt", "2024-12-31"}}});
  ASSERT_TRUE(again);
  // Equal text means that tags, amounts and guards all came through, and that the new book added
  // no depreciation of its own by that date.
  EXPECT_EQ(again->get<std::string>(), active);

  // With a start on 2025-02-01 the rows would have to be depreciated through 2025-01-31, but they
  // stop at 2024-12-31.
  BooksContext& later = other_book("2025-02-01");
  const auto wrong_start = dispatch(later, "assetImportCsv", std::vector<Json>{Json(active)});
  ASSERT_FALSE(wrong_start);
  EXPECT_EQ(wrong_start.error().message,
            "Opening assets must be depreciated through the day before books start");
  EXPECT_EQ(test_support::query_int(later.connection, "SELECT COUNT(*) FROM assets"), 0);
}

TEST_F(AssetCsvTest, FilesThatAreNotTheRegisterLayoutAreRefused) {
  // The lambda is called on the spot, so the class can be given its fixed id inside the argument
  // list.
  ok("saveAssetClass", {[&] {
       Json klass = class_input("Computers", "straight_line", 10);
       klass["id"] = "computers";
       return klass;
     }()});
  // A row that imports as it stands: it is depreciated through 2023-12-31, the day before this
  // book starts.
  const std::string row = "AST-1,Desk,computers,,,2023-06-01,1000,0,100,2023-12-31,,,active,\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::string refusal;
  };
  // The header cases edit the valid header in place: one swaps its first letter for a capital, the
  // other inserts a column just ahead of the two characters of the line end.
  const std::vector<Case> cases = {
      {"no rows at all", "", "INVALID_INPUT: Use the exported asset register CSV headers"},
      {"a capital letter in the header", "T" + std::string(kHeader).substr(1) + row,
       "INVALID_INPUT: Use the exported asset register CSV headers"},
      {"a fifteenth column", std::string(kHeader).insert(kHeader.size() - 2, ",extra") + row,
       "INVALID_INPUT: Use the exported asset register CSV headers"},
      {"a residual with a fraction",
       std::string(kHeader) +
           "AST-1,Desk,computers,,,2023-06-01,1000,1.5,100,2023-12-31,,,active,\r\n",
       "INVALID_INPUT: Use whole minor-unit amounts"},
      {"a bill line on an opening asset",
       std::string(kHeader) +
           "AST-1,Desk,computers,,,2023-06-01,1000,0,100,2023-12-31,,,active,l-1\r\n",
       "INVALID_INPUT: Opening assets cannot link to a bill line"},
      {"a blank line at the end", std::string(kHeader) + row + "\r\n",
       "INVALID_INPUT: Import active assets with all register columns; keep disposed assets in the "
       "source history"},
      {"an unclosed quote", std::string(kHeader) + "\"AST-1,Desk",
       "INVALID_INPUT: Unclosed CSV quote"},
      {"a quote inside a cell", std::string(kHeader) + "AST\"1,Desk",
       "INVALID_INPUT: Invalid CSV quoting"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("assetImportCsv", {Json(c.text)}), c.refusal) << c.name;
  }
  // Several refused files carry a good header, so this also shows that a fault in a row leaves
  // nothing written.
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 0);
  // The header alone imports nothing; one line end after the last row is fine.
  EXPECT_EQ(ok("assetImportCsv", {Json(std::string(kHeader))}), Json::array());
  // The row used in the refused cases above is accepted here, so those refusals came from the
  // change made around it and not from the row.
  EXPECT_EQ(ok("assetImportCsv", {Json(std::string(kHeader) + row)}).size(), 1u);
}

}  // namespace
}  // namespace tavoro::db
