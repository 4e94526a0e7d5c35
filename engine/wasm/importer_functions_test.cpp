// The statement readers module on the shared fixtures: every case of
// tests/fixtures/statements/cases.json through the module's function table, as
// the compiled module's Vitest run does through the built module. After a
// deliberate change, TAVORO_WRITE_STATEMENT_CASES=1 rewrites the expectations;
// review the diff before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "core/bank_rules.hpp"
#include "core/testing/source_dir.hpp"
#include "importers/cash_book.hpp"
#include "importers/importers.hpp"
#include "wasm/held_tables.hpp"
#include "wasm/importer_calls.hpp"
#include "wasm/module_request.hpp"

namespace tavoro::wasm {
namespace {

using core::Json;

// The path ends in a slash, so a fixture's bare name is appended straight to it.
const std::string kFixtures = std::string(test_paths::source_dir()) + "/tests/fixtures/statements/";

// Reads in binary so that line ends and bytes that are not text arrive unchanged. The stream's
// state is not looked at: a path that cannot be opened gives an empty string.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Three bytes become four characters of six bits each: "Man" is 0x4D616E, which splits into 19,
// 22, 5, 46 and gives "TWFu". Padding fills up the last group, so the length is a multiple of
// four, and empty input gives empty text.
std::string base64(const std::string& bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // The sum stands on the left because size() is unsigned: size() - 2 would wrap round for a file
  // of no bytes or one.
  for (; i + 2 < bytes.size(); i += 3) {
    const auto byte = [&](std::size_t at) {
      // The step through unsigned char matters where char is signed: a byte of 0xFF would
      // otherwise widen to 0xFFFFFFFF and overwrite its neighbours' bits in n.
      return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]));
    };
    const std::uint32_t n = (byte(i) << 16U) | (byte(i + 1) << 8U) | byte(i + 2);
    out += alphabet[(n >> 18U) & 63U];
    out += alphabet[(n >> 12U) & 63U];
    out += alphabet[(n >> 6U) & 63U];
    out += alphabet[n & 63U];
  }
  // One or two bytes are left over. The absent ones count as zero bits and their characters become
  // "=": "M" gives "TQ==" and "Ma" gives "TWE=".
  if (i < bytes.size()) {
    const auto byte = [&](std::size_t at) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]));
    };
    std::uint32_t n = byte(i) << 16U;
    if (i + 1 < bytes.size()) n |= byte(i + 1) << 8U;
    out += alphabet[(n >> 18U) & 63U];
    out += alphabet[(n >> 12U) & 63U];
    out += i + 1 < bytes.size() ? alphabet[(n >> 6U) & 63U] : '=';
    out += '=';
  }
  return out;
}

// Finds a profile by its id in the JSON the web app uses, so the tests and the page read one list.
// The file is parsed anew on each call.
Json profile_named(const std::string& id) {
  const Json readers = core::parse_json(file_text(std::string(test_paths::source_dir()) +
                                                  "/apps/web/src/packs/statement-readers.json"));
  for (const Json& profile : readers["profiles"]) {
    if (profile["id"] == id) return profile;
  }
  // A failure that does not stop the test, since gtest's fatal ones need a function returning
  // void. The caller goes on with a null profile.
  ADD_FAILURE() << "no bank profile " << id;
  return Json();
}

// Gives the bare array of rows, each an array of cell texts. resolve() hands it over as it is for
// "$csv" and wrapped with its kind for "$rows".
Json csv_rows(const std::string& file) {
  Json rows = Json::array();
  const auto table = importers::parse_csv(file_text(kFixtures + file));
  for (const auto& row : table.value()) rows.push_back(Json(row));
  return rows;
}

// The placeholders of cases.json: fixture files as the page would hand them over.
Json resolve(const Json& value) {
  // Only an object with exactly one member can be a placeholder. One whose key is none of those
  // below falls through and is walked like any other value.
  if (value.is_object() && value.size() == 1) {
    const std::string key = value.begin().key();
    const Json& item = value.begin().value();
    if (key == "$text")
      return Json{{"kind", "text"}, {"text", file_text(kFixtures + item.get<std::string>())}};
    if (key == "$rows") return Json{{"kind", "rows"}, {"rows", csv_rows(item.get<std::string>())}};
    if (key == "$csv") return csv_rows(item.get<std::string>());
    if (key == "$raw") return file_text(kFixtures + item.get<std::string>());
    // JSON has no type for raw bytes, so a binary file crosses as base64 text.
    if (key == "$bytes") return base64(file_text(kFixtures + item.get<std::string>()));
    if (key == "$profile") return profile_named(item.get<std::string>());
  }
  // Placeholders may stand at any depth. Iterating an object visits its values, so keys stay as
  // they are, and what a placeholder turned into is not resolved again.
  if (value.is_structured()) {
    Json out = value;
    for (auto& item : out) item = resolve(item);
    return out;
  }
  return value;
}

// {"value": ...} as is; an error by its message alone, as the screen shows it.
Json outcome(const std::string& reply_text) {
  const Json reply = core::parse_json(reply_text);
  // Dropping the code leaves the error a plain string, which is why tests below can compare it
  // directly with constants such as kTableNotHeld.
  if (reply.contains("error")) return Json{{"error", reply["error"]["message"]}};
  return Json{{"value", reply["value"]}};
}

TEST(StatementReaderCases, SharedFixturesGiveTheRecordedResults) {
  const std::string path = kFixtures + "cases.json";
  // Not const, because a rewriting run replaces each case's "expect" in place and then writes this
  // same value back.
  Json cases = core::parse_json(file_text(path));
  ASSERT_FALSE(cases.empty());
  // Only the variable's presence counts: setting it to an empty string or to 0 also turns
  // rewriting on.
  const bool rewrite = std::getenv("TAVORO_WRITE_STATEMENT_CASES") != nullptr;
  for (Json& test_case : cases) {
    const std::string name = test_case["name"].get<std::string>();
    const Json args = resolve(test_case["args"]);
    // The arguments are dumped to text first because run_module_request takes text and answers in
    // text, so each case covers the parsing and the writing as well as the reader.
    const Json actual = outcome(run_module_request(
        importer_functions(), test_case["call"].get<std::string>(), args.dump()));
    // A rewriting run records whatever came back and compares nothing, so its passing says nothing
    // about the results.
    if (rewrite) {
      test_case["expect"] = actual;
    } else {
      // EXPECT rather than ASSERT, so one run reports every case that differs, each by its name.
      EXPECT_EQ(actual, test_case["expect"]) << name;
    }
  }
  // Written once, after the loop, to the path the cases were read from. Opening the stream empties
  // the file, which is harmless here because its content is already in memory.
  if (rewrite) std::ofstream(path) << cases.dump(2) << "\n";
}

// Sends every profile through the layout search with inputs that should match none of them. A null
// value is the only reply that passes, so an error from any profile fails the test under that
// profile's id.
TEST(StatementReaderCases, EveryProfilePatternCompilesHere) {
  const Json readers = core::parse_json(file_text(std::string(test_paths::source_dir()) +
                                                  "/apps/web/src/packs/statement-readers.json"));
  // Json::array spells out the nesting, since the library may read bare braces differently: a list
  // of pairs that start with a string becomes an object.
  const Json rows_input{{"kind", "rows"}, {"rows", Json::array({Json::array({"Date"})})}};
  const Json text_input{{"kind", "text"}, {"text", "statement"}};
  for (const Json& profile : readers["profiles"]) {
    // Each profile is tried with both kinds of input, whichever kind its own layouts are meant
    // for.
    for (const Json& input : {rows_input, text_input}) {
      const Json reply = core::parse_json(run_module_request(
          importer_functions(), "importersFindLayout", Json::array({input, profile}).dump()));
      EXPECT_EQ(reply, (Json{{"value", nullptr}})) << profile["id"];
    }
  }
}

// A CSV file is held to the size a workbook is: 20,971,520 bytes are read, one
// byte more is refused with the workbook's sentence.
TEST(StatementReaderCases, ACsvTextIsHeldToTheWorkbooksSize) {
  // Builds a text of 20 pieces of 1,048,576 bytes, 20,971,520 in all, plus one further piece of
  // the extra bytes. The CSV call takes the text as a list of pieces.
  const auto parse = [](std::size_t extra) {
    Json pieces = Json::array();
    for (int i = 0; i < 20; ++i) pieces.push_back(std::string(1'048'576, i == 0 ? 'a' : 'b'));
    if (extra > 0) pieces.push_back(std::string(extra, 'c'));
    return core::parse_json(run_module_request(importer_functions(), "importersParseCsv",
                                               Json::array({pieces}).dump()));
  };
  const Json at_limit = parse(0);
  // The reply would carry some 20 MB of text, so a failure prints only its first 200 characters.
  ASSERT_TRUE(at_limit.contains("value")) << at_limit.dump().substr(0, 200);
  // The text holds no comma and no line end, so it is one row with one cell. More rows would mean
  // that the pieces had been parted when they were joined.
  EXPECT_EQ(at_limit["value"].size(), 1U);
  // The extra byte is a piece of its own, so this passes only if the limit is held against the
  // pieces' sum and not against each piece.
  EXPECT_EQ(parse(1)["error"]["message"], importers::kFileTooLarge);
}

// Rows cross as text: a line feed ends each row, tabs part its cells, and a cell's
// own backslash, tab and line ends come escaped; anything else is refused.
TEST(StatementReaderCases, RowsCrossAsTextOfTabsAndLineFeeds) {
  // Cuts the text after its fourth byte to show that rows may cross in several pieces. The min()
  // keeps substr in range for a text of fewer than four bytes, such as the two-byte one below,
  // whose second piece is then empty.
  const auto signature = [](std::string_view text) {
    const Json rows{
        {"text", Json::array({std::string(text.substr(0, 4)),
                              std::string(text.substr(std::min<std::size_t>(4, text.size())))})}};
    return core::parse_json(run_module_request(importer_functions(), "importersGuessSheetMapping",
                                               Json::array({rows}).dump()));
  };
  // Three rows: the header, a blank one from the empty line, and one whose second cell holds an
  // escaped tab, line feed and backslash.
  const Json read = signature("Date\tDetails\tAmount\n\n02/01/2025\tSugar\\t\\n\\\\ 1kg\t-120\n");
  ASSERT_TRUE(read.contains("value")) << read.dump();
  // Columns count from zero: Date is 0, Details 1 and Amount 2.
  EXPECT_EQ(read["value"]["amount"], 2);
  // The guessed mapping goes straight into the cash book read, so the two calls must agree on its
  // form.
  const Json book = core::parse_json(run_module_request(
      importer_functions(), "importersReadCashBook",
      Json::array({Json::array({Json{{"name", "Cash"},
                                     {"rows",
                                      {{"text",
                                        "Date\tDetails\tAmount\n\n02/01/2025\tSugar\\t\\n\\\\ "
                                        "1kg\t-120\n"}}}}}),
                   read["value"], Json{{"code", "KES"}, {"exponent", 2}}, Json()})
          .dump()));
  ASSERT_TRUE(book.contains("value")) << book.dump();
  // The description's white space is squeezed; the backslash stays.
  EXPECT_EQ(book["value"]["rows"][0]["description"], "Sugar \\ 1kg");
  // Unlike the columns, a skipped row is counted from one: the header is row 1 and the empty line
  // row 2.
  EXPECT_EQ(book["value"]["skipped"][0], Json::parse(R"({"row":2,"tab":"Cash","reason":"blank"})"));
  // In turn: a last row without its line feed, an escape that is not known, and a text that ends
  // in the middle of an escape.
  for (const std::string_view bad : {"Date\tAmount", "a\\x\n", "a\\"}) {
    EXPECT_EQ(signature(bad)["error"]["code"], "INVALID_INPUT") << bad;
  }
}

// The replies of a file's rows, a cash book and a statement are written without
// their trees; their bytes are still the library's compact text of the value, with
// quotes, controls, text beyond ASCII and bytes that are not UTF-8 (as U+FFFD).
TEST(StatementReaderCases, RepliesWrittenWithoutTheirTreesHaveTheTreesBytes) {
  // The literal breaks off after \xff because a hex escape takes every hex digit that follows, so
  // "\xff1" would be read as one escape.
  const std::string csv =
      "Date,Details,Amount,Ref\n"
      "02/01/2025,\"Say \"\"hi\"\" \\ \x01\",-120,R\xff"
      "1\n"
      "03/01/2025,Caf\xc3\xa9 \xe2\x80\x94 tea,45.50,\n";
  const Json rows = Json(importers::parse_csv(csv).value());
  // A cell's own backslash crosses escaped.
  std::string rows_text;
  // Builds the tab and line feed form of the same rows by hand. Only backslashes need escaping,
  // because no cell in this CSV holds a tab or a line end.
  for (const Json& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) rows_text += '\t';
      for (const char c : row[i].get_ref<const std::string&>())
        rows_text += c == '\\' ? "\\\\" : std::string(1, c);
    }
    rows_text += '\n';
  }
  const Json rows_arg{{"text", rows_text}};
  const Json currency{{"code", "KES"}, {"exponent", 2}};
  const Json mapping{
      {"headerRow", 0}, {"date", 0}, {"description", 1}, {"amount", 2}, {"reference", 3}};
  const Json tab{{"name", "Caf\xc3\xa9"}, {"rows", rows_arg}};
  const struct {
    std::string_view name;
    Json args;
  } cases[] = {
      {"importersParseCsv", Json::array({csv})},
      {"importersReadCashBook", Json::array({Json::array({tab}), mapping, currency, Json()})},
      {"importersRowsToStatement", Json::array({rows_arg, mapping, currency, Json()})},
  };
  // Compact, with text beyond ASCII left as it is. The replace handler is needed because dump()
  // throws by default on bytes that are not UTF-8.
  const auto library_text = [](const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  for (const auto& c : cases) {
    // The arguments are dumped with the same handler, so the lone \xff already crosses as U+FFFD
    // in the request.
    const std::string reply = run_module_request(
        importer_functions(), c.name, c.args.dump(-1, ' ', false, Json::error_handler_t::replace));
    // The reply is parsed and written again by the library. Any difference in spacing or escaping
    // between the two writers then shows as a difference in bytes.
    const Json value = core::parse_json(reply);
    ASSERT_TRUE(value.contains("value")) << c.name << ": " << reply;
    EXPECT_EQ(reply, library_text(value)) << c.name;
  }
  // The loop proves only the form, as each reply is compared with itself. This compares the
  // content too, against rows parsed directly from the CSV.
  EXPECT_EQ(
      run_module_request(importer_functions(), "importersParseCsv",
                         Json::array({csv}).dump(-1, ' ', false, Json::error_handler_t::replace)),
      library_text(Json{{"value", rows}}));
}

// A table handed over once is named by its handle in every reader's call that
// follows, each answering as it does to the rows themselves; once dropped, the
// handle names nothing, and no more tables are held at once than a few reads take.
// A statement's table refuses a reading of more lines than one import takes.
TEST(StatementReaderCases, ATableHeldIsReadByItsHandleUntilDropped) {
  const auto request = [](std::string_view name, const Json& args) {
    return outcome(run_module_request(importer_functions(), name, args.dump()));
  };
  const Json rows{{"text",
                   "Transaction Date\tValue Date\tNarration\tDebit\tCredit\tBalance\n"
                   "02/03/2025\t02/03/2025\tSales\t\t500.00\t1500.00\n"
                   "09/03/2025\t09/03/2025\tRent\t200.00\t\t1300.00\n"}};
  const Json currency{{"code", "KES"}, {"exponent", 2}};
  // The handle is a bare unsigned number. ASSERT stops here, since everything below depends on it.
  const Json held = request("importersHoldRows", Json::array({rows}))["value"];
  ASSERT_TRUE(held.is_number_unsigned()) << held;
  const Json by_handle{{"held", held}};
  const Json mapping = request("importersGuessMapping", Json::array({rows}))["value"];
  ASSERT_TRUE(mapping.is_object());
  const Json equity = profile_named("ke.equity");
  // Rows reach the readers in two ways, as an argument of their own or under "rows" in an input
  // with a kind, and the list has calls of both sorts.
  const struct {
    std::string_view name;
    Json args;
  } calls[] = {
      {"importersGuessMapping", Json::array({rows})},
      {"importersRowsToStatement", Json::array({rows, mapping, currency, Json()})},
      {"importersDetectBank", Json::array({Json{{"kind", "rows"}, {"rows", rows}}, equity})},
      {"importersParseBank",
       Json::array({Json{{"kind", "rows"}, {"rows", rows}}, equity, currency})},
      {"importersGenericParse", Json::array({Json{{"kind", "rows"}, {"rows", rows}}, currency})},
      {"keImporterDetect",
       Json::array({"ke.mpesa-statement", Json{{"kind", "rows"}, {"rows", rows}}})},
      {"importersGuessSheetMapping", Json::array({rows})},
      {"importersReadMonthlySummary", Json::array({rows, currency})},
  };
  for (const auto& c : calls) {
    Json named = c.args;
    for (Json& arg : named) {
      // Swaps the rows for the handle in either position. A replaced argument has only the member
      // "held", so the next test leaves it alone.
      if (arg == rows) arg = by_handle;
      if (arg.is_object() && arg.contains("rows")) arg["rows"] = by_handle;
    }
    const Json given = request(c.name, c.args);
    // Two equal errors would pass the comparison below, so the call with the rows themselves must
    // first succeed.
    EXPECT_FALSE(given.contains("error")) << c.name << ": " << given;
    EXPECT_EQ(request(c.name, named), given) << c.name;
  }
  EXPECT_EQ(request("importersDropRows", Json::array({held})), (Json{{"value", nullptr}}));
  EXPECT_EQ(request("importersGuessMapping", Json::array({by_handle})),
            (Json{{"error", kTableNotHeld}}));
  // A handle never given, or not a handle, names nothing either.
  EXPECT_EQ(request("importersGuessMapping", Json::array({Json{{"held", 999'999}}})),
            (Json{{"error", kTableNotHeld}}));
  // A handle given as text is refused like any malformed rows. The expected error is taken from
  // another malformed argument, rows whose text is a number, so the message is not spelled out
  // here.
  EXPECT_EQ(request("importersGuessMapping", Json::array({Json{{"held", "1"}}}))["error"],
            request("importersGuessMapping", Json::array({Json{{"text", 1}}}))["error"]);

  // A statement's table is held to the lines one import takes.
  std::string longest = "Date\tDetails\tAmount\n";
  // The <= is meant: it adds kMaxStatementLines + 1 lines, one more than an import takes.
  for (std::size_t n = 0; n <= core::kMaxStatementLines; ++n) longest += "2025-03-02\tTea\t1.00\n";
  // The second argument marks the table as a statement's. Holding it gives a handle even at this
  // length; the refusal comes when its lines are read.
  const Json statement =
      request("importersHoldRows",
              Json::array({Json{{"text", longest}}, Json{{"statement", true}}}))["value"];
  const Json long_mapping{{"headerRow", 0}, {"date", 0}, {"description", 1}, {"amount", 2}};
  EXPECT_EQ(request("importersRowsToStatement",
                    Json::array({Json{{"held", statement}}, long_mapping, currency, Json()})),
            (Json{{"error", core::kTooManyStatementLines}}));
  // Needed for the count below: a table still held would take up one of the kMaxHeldTables places.
  request("importersDropRows", Json::array({statement}));

  std::vector<Json> handles;
  // Fills every place. The one table more must be refused, and dropping them all must make room
  // again.
  for (std::size_t i = 0; i < kMaxHeldTables; ++i) {
    handles.push_back(request("importersHoldRows", Json::array({rows}))["value"]);
  }
  EXPECT_EQ(request("importersHoldRows", Json::array({rows})), (Json{{"error", kTooManyTables}}));
  for (const Json& handle : handles) request("importersDropRows", Json::array({handle}));
  const Json again = request("importersHoldRows", Json::array({rows}))["value"];
  EXPECT_TRUE(again.is_number_unsigned()) << again;
  // Held tables outlive the call that made them, so the test drops its last one and leaves nothing
  // behind for other tests in the process.
  request("importersDropRows", Json::array({again}));
}

// A cash book read and held answers its steps by its handle as the book read whole
// does: its count, days and categories' sums, the rows before a day, and its rows as
// the save's lines, each booked and, where the category decides, signed by its
// group's plan. A book of more lines than one import takes is refused its lines;
// once dropped, the handle names nothing.
TEST(StatementReaderCases, ACashBookHeldAnswersAsTheBookReadWhole) {
  const auto request = [](std::string_view name, const Json& args) {
    return outcome(run_module_request(importer_functions(), name, args.dump()));
  };
  const Json currency{{"code", "KES"}, {"exponent", 2}};
  // The rows stand out of date order, and the categories are spelled in different ways: "Shop
  // costs" and "shop/costs" share the key "shop costs", "Sales" and "SALES" the key "sales". Rent
  // has no category.
  const Json tab{{"name", "Cash"},
                 {"rows",
                  {{"text",
                    "Date\tDetails\tCategory\tAmount\n"
                    "03/01/2025\tTill\tSales\t1500.00\n"
                    "02/01/2025\tSugar\tShop  costs\t-120.50\n"
                    "05/01/2025\tRent\t\t-900.00\n"
                    "04/01/2025\tRefund\tshop/costs\t20.00\n"
                    "06/01/2025\tMore till\tSALES\t300.00\n"}}}};
  const Json plans = Json::parse(
      R"([{"key":"sales","account":"acc-sales","moneyIn":true},{"key":"shop costs","account":"acc-shop","moneyIn":false}])");
  // Works out the line expected for a row of the whole book, apart from the module's own code. The
  // account is that of the plan with the row's category key, and stays null where no plan matches.
  const auto planned = [&](const Json& row, bool by_category) {
    const std::string key = row["category"].is_null()
                                ? ""
                                : importers::category_key(row["category"].get<std::string>());
    Json line{{"date", row["date"]},           {"description", row["description"]},
              {"amount", row["amount"]},       {"balance", row["balance"]},
              {"reference", row["reference"]}, {"counterparty", row["counterparty"]},
              {"source", "generic.table"},     {"categoryAccountId", nullptr}};
    for (const Json& plan : plans) {
      if (plan["key"] != key) continue;
      line["categoryAccountId"] = plan["account"];
      // When the category decides, the row's amount carries no direction yet: a plan for money in
      // keeps it and any other negates it, so the sugar's 12050 becomes -12050.
      if (by_category)
        line["amount"] = plan["moneyIn"].get<bool>() ? row["amount"].get<std::int64_t>()
                                                     : -row["amount"].get<std::int64_t>();
    }
    // A row without a category matches no plan and counts as money out: the rent's 90000 becomes
    // -90000.
    if (by_category && key.empty()) line["amount"] = -row["amount"].get<std::int64_t>();
    return line;
  };
  const Json signed_mapping{
      {"headerRow", 0}, {"date", 0}, {"description", 1}, {"category", 2}, {"amount", 3}};
  Json by_category = signed_mapping;
  by_category["direction"] = "category";
  // The same tab is read twice, first with the signs as written and then with the direction taken
  // from the category. Only the second mapping has the member "direction".
  for (const Json& mapping : {signed_mapping, by_category}) {
    const bool sign_from_category = mapping.contains("direction");
    const Json args = Json::array({Json::array({tab}), mapping, currency, Json()});
    const Json whole = request("importersReadCashBook", args)["value"];
    const Json held = request("importersHoldCashBook", args)["value"];
    ASSERT_TRUE(held.is_object()) << held;
    EXPECT_EQ(held["count"], whole["rows"].size());
    // The earliest and latest days, not those of the first and last rows: the first row is of 3
    // January, the earliest of the 2nd.
    EXPECT_EQ(held["range"], Json::parse(R"({"from":"2025-01-02","to":"2025-01-06"})"));
    EXPECT_EQ(held["hasCategory"], true);
    EXPECT_EQ(held["signFromCategory"], sign_from_category);
    for (const char* member : {"skipped", "opening", "otherLayout"})
      EXPECT_EQ(held[member], whole[member]);
    // The groups in the order their first rows stand, named as first met.
    const Json groups =
        sign_from_category
            ? Json::parse(
                  R"([{"key":"sales","name":"Sales","count":2,"moneyIn":180000,"moneyOut":0,"total":180000},
                         {"key":"shop costs","name":"Shop costs","count":2,"moneyIn":14050,"moneyOut":0,"total":14050},
                         {"key":"","name":"","count":1,"moneyIn":90000,"moneyOut":0,"total":90000}])")
            : Json::parse(
                  R"([{"key":"sales","name":"Sales","count":2,"moneyIn":180000,"moneyOut":0,"total":180000},
                         {"key":"shop costs","name":"Shop costs","count":2,"moneyIn":2000,"moneyOut":12050,"total":14050},
                         {"key":"","name":"","count":1,"moneyIn":0,"moneyOut":90000,"total":90000}])");
    EXPECT_EQ(held["groups"], groups);
    const Json handle = held["held"];
    // The day itself is left out: the rows of 2 and 3 January count, the refund of the 4th does
    // not.
    EXPECT_EQ(request("importersCashBookRowsBefore", Json::array({handle, "2025-01-04"}))["value"],
              2);
    Json lines = Json::array();
    // The lines keep the order of the book's rows and are not sorted by date.
    for (const Json& row : whole["rows"]) lines.push_back(planned(row, sign_from_category));
    EXPECT_EQ(request("importersCashBookLines", Json::array({handle, plans}))["value"], lines);
    EXPECT_EQ(request("importersDropCashBook", Json::array({handle})), (Json{{"value", nullptr}}));
    // Both calls that take a handle must refuse it once dropped, though their other argument is
    // still good.
    for (const auto& [name, rest] : {std::pair{"importersCashBookRowsBefore", Json("2025-01-04")},
                                     std::pair{"importersCashBookLines", plans}}) {
      EXPECT_EQ(request(name, Json::array({handle, rest})), (Json{{"error", kTableNotHeld}}))
          << name;
    }
  }

  std::string longest = "Date\tDetails\tAmount\n";
  for (std::size_t n = 0; n <= core::kMaxStatementLines; ++n) longest += "2025-03-02\tTea\t1.00\n";
  const Json long_mapping{{"headerRow", 0}, {"date", 0}, {"description", 1}, {"amount", 2}};
  const Json long_book =
      request("importersHoldCashBook",
              Json::array({Json::array({Json{{"name", "Cash"}, {"rows", {{"text", longest}}}}}),
                           long_mapping, currency, Json()}))["value"];
  // Holding takes the book whole and counts all its lines, one more than the limit. Only asking
  // for its lines is refused.
  EXPECT_EQ(long_book["count"], core::kMaxStatementLines + 1);
  EXPECT_EQ(request("importersCashBookLines", Json::array({long_book["held"], Json::array()})),
            (Json{{"error", core::kTooManyStatementLines}}));
  request("importersDropCashBook", Json::array({long_book["held"]}));

  // No more books are held at once than tables.
  const Json args = Json::array({Json::array({tab}), signed_mapping, currency, Json()});
  // Filling every place works only because the books held above were each dropped after use.
  std::vector<Json> handles;
  for (std::size_t i = 0; i < kMaxHeldTables; ++i) {
    handles.push_back(request("importersHoldCashBook", args)["value"]["held"]);
  }
  EXPECT_EQ(request("importersHoldCashBook", args), (Json{{"error", kTooManyTables}}));
  for (const Json& handle : handles) request("importersDropCashBook", Json::array({handle}));
}

// Looks the functions up by name without calling them, so a renamed or removed one fails here
// under its name. The check runs one way only: a function added to the table is not noticed until
// it is listed here.
TEST(StatementReaderCases, EveryFunctionOfTheScreenIsInTheTable) {
  for (const std::string_view name :
       {"importersReadSpreadsheet", "importersParseCsv",          "importersGuessMapping",
        "importersRowsToStatement", "importersHoldRows",          "importersDropRows",
        "importersDetectBank",      "importersParseBank",         "importersFindLayout",
        "importersCustomParse",     "importersGenericParse",      "keImporterDetect",
        "keImporterParse",          "importersReadSwitchFile",    "importersReadMonthlySummary",
        "importersReadCashBook",    "importersGuessSheetMapping", "importersSheetSignature",
        "importersCategoryKey",     "importersHoldCashBook",      "importersCashBookRowsBefore",
        "importersCashBookLines",   "importersDropCashBook"}) {
    EXPECT_TRUE(std::ranges::any_of(importer_functions(), [&](const ModuleFunction& f) {
      return f.name == name;
    })) << name;
  }
}

}  // namespace
}  // namespace tavoro::wasm
