// Tests only: the purchases book (its small chart and branches) with budgets
// switched on, budgets made and saved through the engine entry, and posted
// amounts standing in the journal as actuals.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/base/store.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db::test_support {

class BudgetTest : public PurchaseTest {
 public:
  void SetUp() override {
    PurchaseTest::SetUp();
    set_module("budgets", true);
  }

  // The book's financial year now starts on MM-DD.
  void set_fiscal_start(std::string_view mm_dd) {
    const auto done = sql_execute(
        db(), "UPDATE meta SET value=json_set(value,'$.fiscalYearStart',?) WHERE key='company'",
        {std::string(mm_dd)});
    ASSERT_TRUE(done) << done.error().message;
  }

  std::string meta_text(std::string_view key) {
    const auto value = get_meta_value(books(), key);
    return value && *value ? **value : std::string();
  }

  core::Json create(core::Json input) { return ok("createBudget", {std::move(input)}); }

  // A blank budget of the year, by its record.
  core::Json blank(std::int32_t year = 2025, std::string_view name = "Plan") {
    return create({{"name", name}, {"year", year}});
  }

  static core::Json budget_line(std::string_view account_id, std::string_view month,
                                std::int64_t amount,
                                std::optional<std::string> branch = std::nullopt) {
    core::Json out = core::Json::object();
    out["accountId"] = account_id;
    out["month"] = month;
    out["branch"] = branch ? core::Json(*branch) : core::Json(nullptr);
    out["amount"] = amount;
    return out;
  }

  static core::Json save_input(const core::Json& budget, core::Json lines,
                               std::string_view status = "draft",
                               std::optional<std::string> note = std::nullopt) {
    core::Json out = {{"id", budget["id"]},
                      {"name", budget["name"]},
                      {"status", status},
                      {"lines", std::move(lines)}};
    if (note) out["note"] = *note;
    return out;
  }

  core::Json save(const core::Json& budget, core::Json lines, std::string_view status = "draft",
                  std::optional<std::string> note = std::nullopt) {
    return ok("saveBudget", {save_input(budget, std::move(lines), status, std::move(note))});
  }

  // A posting of `amount` on the account against cash (the account debited
  // when positive), on the date and branch.
  void post(std::string_view code, std::int64_t amount, std::string_view date,
            std::optional<std::string> branch = std::nullopt) {
    core::JournalDraft draft;
    draft.date = std::string(date);
    draft.memo = "Actual";
    core::Dims dims;
    dims.branch = std::move(branch);
    draft.lines = {core::JournalLine{account(code), amount, std::nullopt, std::nullopt, dims},
                   core::JournalLine{account("1000"), -amount, std::nullopt, std::nullopt, {}}};
    const auto entry = post_entry(books(), draft);
    ASSERT_TRUE(entry) << entry.error().message;
  }

  // The (month, amount, branch or "-") of a budget's lines of one account.
  static std::vector<std::string> lines_of(const core::Json& budget, std::string_view account_id) {
    std::vector<std::string> out;
    for (const core::Json& one : budget["lines"]) {
      if (one["accountId"] != account_id) continue;
      out.push_back(
          one["month"].get<std::string>() + " " +
          std::to_string(one["amount"].get<std::int64_t>()) + " " +
          (one["branch"].is_null() ? std::string("-") : one["branch"].get<std::string>()));
    }
    return out;
  }

  static std::vector<std::int64_t> amounts_of(const core::Json& budget,
                                              std::string_view account_id) {
    std::vector<std::int64_t> out;
    for (const core::Json& one : budget["lines"]) {
      if (one["accountId"] == account_id) out.push_back(one["amount"].get<std::int64_t>());
    }
    return out;
  }
};

}  // namespace tavoro::db::test_support
