// The book's own writes: set up from the Kenyan pack, an account, a module,
// journals and their reversal, money in and out, a dimension, a lock date.
#pragma once

#include <string>
#include <vector>

#include "db/base/testing/pack_fixture.hpp"
#include "db/sync_ops/testing/write_drivers/driven_book.hpp"

namespace tavoro::db::test_support {

inline core::Json journal_of(std::string_view date, const core::Json& debit,
                             const core::Json& credit, std::int64_t amount) {
  return {
      {"date", date},
      {"memo", "Journal"},
      {"source", "manual"},
      {"lines",
       {{{"accountId", debit}, {"amount", amount}}, {{"accountId", credit}, {"amount", -amount}}}}};
}

// Queries the book at each call, so the account must exist by then, whether from setupCompany or
// from a createAccount such as the one for 1500 in the asset drivers.
inline core::Json account_id(DrivenBook& book, std::string_view code) {
  return book.text("SELECT id FROM accounts WHERE code='" + std::string(code) + "'");
}

// Within this list, createAccount keeps "equity" for the opening journal and the power payment,
// and recordMoney keeps "power" for the attachment, so those makers must stay ahead of their
// users.
inline std::vector<WriteDriver> books_drivers() {
  using core::Json;
  return {
      {"setupCompany",
       [](DrivenBook&) -> std::vector<Json> {
         // The start date lies before the first journal, dated 5 January 2024, and the accounts
         // that account_id looks up in the drivers below come with this setup.
         return {setup_input_of(read_pack("ke"), "2024-01-01")};
       }},
      {"createAccount",
       [](DrivenBook&) -> std::vector<Json> {
         return {{{"code", "1025"}, {"name", "Equity Bank"}, {"type", "asset"}, {"role", "bank"}}};
       },
       "equity"},
      {"updateCompany",
       [](DrivenBook&) -> std::vector<Json> {
         return {{{"name", "Duka Two"}}};
       }},
      {"setBusinessProfile",
       [](DrivenBook&) -> std::vector<Json> {
         return {{{"vatRegistered", true}}};
       }},
      {"setModuleEnabled",
       [](DrivenBook& book) -> std::vector<Json> {
         // Switches on the modules that later domains work in, such as "assets" and "budgets", and
         // leaves "consolidation" to be the driven call. A new domain whose module is off by
         // default needs its name in this list.
         for (const char* module :
              {"hr",          "self_service", "leave",     "attendance",      "final_dues",
               "discipline",  "performance",  "training",  "recruitment",     "safety",
               "quotes",      "recurring",    "purchases", "purchase_orders", "payment_runs",
               "withholding", "stock",        "locations", "dimensions",      "payroll",
               "assets",      "budgets",      "requests",  "etims",           "reconciliation",
               "ai",          "approvals",    "extensions"}) {
           book.must("setModuleEnabled", {module, true});
         }
         return {"consolidation", true};
       }},
      {"setMeta",
       [](DrivenBook&) -> std::vector<Json> {
         return {"export.dailyCap", "3"};
       }},
      {"saveDimension",
       [](DrivenBook&) -> std::vector<Json> {
         return {{{"code", "NBO"}, {"kind", "branch"}, {"name", "Nairobi"}}};
       },
       "branch"},
      {"postEntry",
       [](DrivenBook& book) -> std::vector<Json> {
         return {journal_of("2024-01-05", book.id("equity"), account_id(book, "3000"), 500'000)};
       },
       "opening"},
      {"reverseEntry",
       [](DrivenBook& book) -> std::vector<Json> {
         // Posts a separate entry to reverse, so the opening journal stays in force for the rest
         // of the run.
         const Json wrong = book.must(
             "postEntry",
             {journal_of("2024-01-20", account_id(book, "6000"), account_id(book, "1000"), 1'000)});
         return {wrong["id"]};
       }},
      {"recordMoney",
       [](DrivenBook& book) -> std::vector<Json> {
         // The 2'320 is 2'000 plus 320 of VAT at 16%, paid from the account kept as "equity".
         return {{{"direction", "out"},
                  {"amount", 2'320},
                  {"moneyAccountId", book.id("equity")},
                  {"categoryAccountId", account_id(book, "6200")},
                  {"date", "2024-02-06"},
                  {"vat", {{"class", "standard"}}}}};
       },
       "power"},
      {"addAttachment",
       [](DrivenBook& book) -> std::vector<Json> {
         return {
             {{"entryId", book.id("power")}, {"mime", "image/png"}, {"bytes", {137, 80, 78, 71}}}};
       }},
      {"addRule",
       [](DrivenBook& book) -> std::vector<Json> {
         // The word is chosen to suit the bank line "NAIVAS SUPERMARKET" imported later, and the
         // bank drivers look for it again when they delete a rule.
         return {{{"priority", 60},
                  {"match", {{"descriptionIncludes", {"naivas"}}}},
                  {"accountId", account_id(book, "6000")}}};
       },
       "rule"},
  };
}

// Run last: a lock date set earlier would refuse the later drivers' postings.
inline std::vector<WriteDriver> books_closing_drivers() {
  using core::Json;
  return {
      {"setLockDate",
       [](DrivenBook&) -> std::vector<Json> {
         // Closes January 2024, the month that holds the opening journal and the reversed one.
         return {"2024-01-31", nullptr};
       }},
  };
}

}  // namespace tavoro::db::test_support
