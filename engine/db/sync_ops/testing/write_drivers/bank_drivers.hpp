// The bank: a statement imported, a rule learnt from a line, lines posted,
// linked, matched with an adjustment, paired as a transfer, a suggestion
// dismissed, a line ignored and restored, a match undone, rules applied and
// the reconciliation's settings.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"

namespace tavoro::db::test_support {

// The description doubles as the counterparty, which gives learnRule's "counterparty" scope a
// value to work from. The sign carries the direction: money in is positive and money out negative,
// as in -1'160 for the power bill.
inline core::Json bank_line(std::string_view date, std::string_view description,
                            std::int64_t amount) {
  return {{"date", date},
          {"description", description},
          {"amount", amount},
          {"counterparty", description},
          {"source", "generic.table"}};
}

// Matches the whole description exactly, so the text must be spelt as in the imported statement.
// If several lines share it, the earliest dated one is taken; the two statements imported below
// use different descriptions throughout.
inline core::Json line_id(DrivenBook& book, std::string_view description) {
  return book.text("SELECT id FROM statement_lines WHERE description='" + std::string(description) +
                   "' ORDER BY date LIMIT 1");
}

// importStatement has to run first, since the later drivers find their lines by description. They
// mostly work on different lines, so one does not use up another's; the exceptions are deliberate
// pairs, such as the Wanjiru line matched and then unmatched, and the Duplicate line ignored and
// then restored.
inline std::vector<WriteDriver> bank_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  // Debits the money account and credits 4000, then returns the new entry's id, giving the
  // matching drivers a book entry to set against a statement line.
  const auto booked = [](DrivenBook& book, std::string_view date, std::string_view money,
                         std::int64_t amount) {
    return book.must("postEntry", {journal_of(date, account_id(book, money),
                                              account_id(book, "4000"), amount)})["id"];
  };
  return {
      {"importStatement",
       [](DrivenBook& book) -> Args {
         // This first statement, for account 1010, is set up by hand and the second, for 1020, is
         // the driven call. Both are needed because postTransfer pairs a line from each: 20'000
         // leaves 1020 and 19'967 arrives in 1010.
         book.must("importStatement",
                   {{{"lines", Json::array({bank_line("2024-02-02", "Till sale", 5'000),
                                            bank_line("2024-02-04", "Transfer from KCB", 19'967),
                                            bank_line("2024-02-05", "Duplicate", 700)})},
                     {"moneyAccountId", account_id(book, "1010")},
                     {"sourceFileName", "mpesa-february.csv"}}});
         return {{{"lines", Json::array({bank_line("2024-02-01", "KPLC PREPAID", -1'160),
                                         bank_line("2024-02-03", "Wanjiru invoice 12", 10'050),
                                         bank_line("2024-02-04", "Transfer to mpesa", -20'000),
                                         bank_line("2024-02-06", "NAIVAS SUPERMARKET", -1'500)})},
                  {"moneyAccountId", account_id(book, "1020")},
                  {"sourceFileName", "kcb-february.csv"}}};
       }},
      {"learnRule",
       [](DrivenBook& book) -> Args {
         return {{{"lineId", line_id(book, "KPLC PREPAID")},
                  {"accountId", account_id(book, "6200")},
                  {"scope", "counterparty"}}};
       }},
      {"applyRules",
       [](DrivenBook& book) -> Args {
         // applyRules takes no arguments, so everything it works on must already be in the book:
         // the imported lines, the rules made earlier and this one, whose words suit the line
         // "Transfer to mpesa".
         book.must("addRule", {{{"priority", 70},
                                {"match", {{"descriptionIncludes", {"transfer to"}}}},
                                {"accountId", account_id(book, "6900")}}});
         return {};
       }},
      {"setReconSettings",
       [](DrivenBook& book) -> Args {
         // Starts from the defaults so the other settings keep their values. The new limit of 100
         // is wide enough for the transfer pair below, which differs by 20'000 - 19'967 = 33, so
         // this driver comes before postTransfer.
         Json settings = book.must("defaultReconSettings");
         settings["transferMaxDifference"] = 100;
         return {settings};
       }},
      {"postStatementLines",
       [](DrivenBook& book) -> Args {
         // The line's 1'160 is 1'000 plus 160 of VAT at 16%.
         return {Json::array({{{"lineId", line_id(book, "KPLC PREPAID")},
                               {"accountId", account_id(book, "6200")},
                               {"vat", {{"class", "standard"}}}}})};
       }},
      {"linkStatementLine",
       [booked](DrivenBook& book) -> Args {
         // The entry is booked with the line's own date, account and amount, so the two agree
         // exactly.
         return {{{"lineId", line_id(book, "Till sale")},
                  {"entryId", booked(book, "2024-02-02", "1010", 5'000)}}};
       }},
      {"createMatchGroup",
       [booked](DrivenBook& book) -> Args {
         return {{{"items", Json::array({{{"statementLineId", line_id(book, "Wanjiru invoice 12")},
                                          {"amount", 10'050}},
                                         {{"entryId", booked(book, "2024-02-03", "1020", 10'000)},
                                          {"lineNo", 1},
                                          {"amount", 10'000}}})},
                  {"adjustmentAccountId", account_id(book, "6950")}}};
       }},
      {"unmatchStatementLine",
       [](DrivenBook& book) -> Args {
         // Needs the match made by createMatchGroup just before it, and finds it through the bank
         // line, not through a kept label.
         return {line_id(book, "Wanjiru invoice 12"), "wrong payer", nullptr};
       }},
      {"postTransfer",
       [](DrivenBook& book) -> Args {
         return {{{"outLineId", line_id(book, "Transfer to mpesa")},
                  {"inLineId", line_id(book, "Transfer from KCB")}}};
       }},
      {"ignoreStatementLines",
       [](DrivenBook& book) -> Args {
         return {Json::array({line_id(book, "Duplicate")}), "printed twice"};
       }},
      {"restoreStatementLines",
       [](DrivenBook& book) -> Args { return {Json::array({line_id(book, "Duplicate")})}; }},
      {"dismissSuggestion",
       [](DrivenBook&) -> Args {
         return {"t:out|in", true};
       }},
      {"deleteRule",
       [](DrivenBook& book) -> Args {
         // Finds the rule by the word stored in its match, the one books_drivers adds with
         // addRule. Coming last, the deletion leaves that rule in place while applyRules runs.
         return {book.text("SELECT id FROM rules WHERE match_json LIKE '%naivas%'")};
       }},
  };
}

}  // namespace tavoro::db::test_support
