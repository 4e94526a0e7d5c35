// A book for the domain planners' case tables: one chart every planner can
// name, the modules their operations need switched on, records made through
// the engine's own methods and named by marks ({bank}, {customer}...) that the
// cases' operation texts use in place of ids, and short texts of what a plan
// holds (its steps, reads, undo entries and preview lines).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "changes/change_operation.hpp"
#include "changes/plan_record.hpp"
#include "changes/read_error.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/entry/assistant_bindings.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db::test_support {

constexpr std::string_view kPlannerSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2020-01-01",
  "accounts": [
    {"code": "1000", "name": "Cash on hand", "type": "asset", "role": "cash"},
    {"code": "1010", "name": "M-PESA", "type": "asset", "role": "mobileMoney"},
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1030", "name": "Old Bank", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "1300", "name": "Inventory", "type": "asset", "role": "inventory"},
    {"code": "1310", "name": "VAT input", "type": "asset", "role": "vatInput"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "5000", "name": "Cost of sales", "type": "expense", "role": "costOfSales"},
    {"code": "5100", "name": "Stock adjustments", "type": "expense", "role": "stockAdjustments"},
    {"code": "6200", "name": "Electricity", "type": "expense"}
  ],
  "rules": []
}])";

class PlannerTest : public DispatchTest {
 public:
  void SetUp() override {
    DispatchTest::SetUp();
    ASSERT_TRUE(call("setupCompany", kPlannerSetup));
    for (const std::string_view code : {"1000", "1010", "1020", "1030", "4000", "6200"}) {
      marks["{" + std::string(code) + "}"] = account(code);
    }
  }

  std::string account(std::string_view code) {
    const auto id = query_scalar(db(), "SELECT id FROM accounts WHERE code=?", {std::string(code)});
    EXPECT_TRUE(id && std::holds_alternative<std::string>(*id)) << code;
    return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id) : "";
  }

  // The id member of a method's answer, kept under the mark.
  std::string keep(std::string_view mark, std::string_view method, std::vector<core::Json> args) {
    const core::Json reply = ok(method, std::move(args));
    const std::string id = reply.is_object() && reply["id"].is_string() ? reply["id"] : "";
    EXPECT_FALSE(id.empty()) << method << " gave no id";
    marks[std::string(mark)] = id;
    return id;
  }

  // The text with every mark replaced by its id.
  std::string with_ids(std::string text) const {
    for (const auto& [mark, id] : marks) {
      for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
        text.replace(at, mark.size(), id);
      }
    }
    return text;
  }

  // What the planners lay out for the operations (a JSON array's text), before
  // the preview run.
  core::Result<changes::Plan> draft(std::string_view operations) {
    const auto read =
        changes::read_change_operations(core::parse_json(with_ids(std::string(operations))));
    EXPECT_TRUE(read) << operations << ": " << (read ? "" : changes::describe(read.error()));
    if (!read) return std::unexpected(core::fields_error());
    return draft_change_plan(books(), assistant_planner_calls(), *read);
  }

  changes::Plan drafted(std::string_view operations) {
    auto made = draft(operations);
    EXPECT_TRUE(made) << operations << ": " << made.error().code << " " << made.error().message;
    return made ? *made : changes::Plan{};
  }

  // "<CODE>: <message>" of aiPlan's refusal of the operations, or "answered".
  std::string plan_refusal(std::string_view operations) {
    const auto reply = call("aiPlan", "[" + with_ids(std::string(operations)) + "]");
    return reply ? "answered" : reply.error().code + ": " + reply.error().message;
  }

  std::map<std::string, std::string> marks;
};

inline std::string step_methods(const changes::Plan& plan) {
  std::string text;
  for (const changes::Step& step : plan.steps) text += (text.empty() ? "" : ",") + step.method;
  return text;
}

inline std::string read_methods(const changes::Plan& plan) {
  std::string text;
  for (const changes::Assertion& read : plan.pre) text += (text.empty() ? "" : ",") + read.method;
  return text;
}

// Each entry as Created:step:table:method, Restore:method/guard <guard args>,
// StockDelta:step or NotUndone.
inline std::string undo_entries_text(const changes::Plan& plan) {
  std::string text;
  for (const changes::Undo& entry : plan.undo) {
    if (!text.empty()) text += ",";
    if (const auto* created = std::get_if<changes::Undo::Created>(&entry.entry)) {
      text +=
          "Created:" + std::to_string(created->step) + ":" + created->table + ":" + created->method;
    } else if (const auto* restore = std::get_if<changes::Undo::Restore>(&entry.entry)) {
      text += "Restore:" + restore->step.method + "/" + restore->guard_method + " " +
              core::Json(restore->guard_args).dump();
    } else if (const auto* delta = std::get_if<changes::Undo::StockDelta>(&entry.entry)) {
      text += "StockDelta:" + std::to_string(delta->step);
    } else {
      text += "NotUndone";
    }
  }
  return text;
}

// The arguments of each Restore entry's step as compact JSON, joined by " ".
inline std::string restore_args_text(const changes::Plan& plan) {
  std::string text;
  for (const changes::Undo& entry : plan.undo) {
    if (const auto* restore = std::get_if<changes::Undo::Restore>(&entry.entry)) {
      text += (text.empty() ? "" : " ") + core::Json(restore->step.args).dump();
    }
  }
  return text;
}

// Each preview line as label|before|after, "-" for no before, joined by ";".
inline std::string preview_lines_text(const changes::Plan& plan) {
  std::string text;
  for (const auto& line : plan.preview.lines) {
    if (!text.empty()) text += ";";
    text += line.label + "|" + line.before.value_or("-") + "|" + line.after;
  }
  return text;
}

// Every step's arguments as compact JSON, joined by " ".
inline std::string step_args_text(const changes::Plan& plan) {
  std::string text;
  for (const changes::Step& step : plan.steps) {
    text += (text.empty() ? "" : " ") + core::Json(step.args).dump();
  }
  return text;
}

}  // namespace tavoro::db::test_support
