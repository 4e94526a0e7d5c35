// The assistant's own steps and proposals: salt moved between the shops in one
// transfer of both legs and its receipt undone; a change applied by the
// assistant's own tool call; a bill read from two passes and proposed,
// approval rules proposed, and a turn's applied change proposed for undoing. A
// proposal is kept in this device's list of changes and travels only once
// applied, as its steps' writes.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/ai_change_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/stock_drivers.hpp"

namespace tavoro::db::test_support {

// Two readings of one supplier's bill, the second finding a line the first
// missed.
inline core::Json bill_readings() {
  const auto reading = [](core::Json lines) {
    return core::Json{{"supplierName", "Mombasa Stationers"},
                      {"supplierPin", "P051234567X"},
                      {"invoiceNumber", "INV-31"},
                      {"date", "2024-03-02"},
                      {"subtotal", "1000.00"},
                      {"vat", "160.00"},
                      {"total", "1160.00"},
                      {"lines", std::move(lines)}};
  };
  const core::Json paper = {{"description", "Printer paper"}, {"amount", "600.00"}};
  const core::Json toner = {{"description", "Toner"}, {"amount", "400.00"}};
  return {{"passes", core::Json::array({reading(core::Json::array({paper})),
                                        reading(core::Json::array({paper, toner}))})}};
}

inline std::vector<WriteDriver> ai_plan_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_salt = [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"stockMoves", {{{"itemId", book.id("salt")}}}};
  };
  return {
      {"aiTransferStock",
       [](DrivenBook& book) -> Args {
         book.must("aiEnabledSave", {true});
         return {{{"fromLocationId", book.id("branch")},
                  {"toLocationId", book.id("store")},
                  {"date", "2024-03-05"},
                  {"note", "Restock"},
                  {"lines", salt_lines(book, 1)}}};
       },
       "ai transfer", read_salt},
      {"aiUndoStockTransferEvent",
       [](DrivenBook& book) -> Args {
         const std::string transfer = book.kept("ai transfer")["id"].get<std::string>();
         return {book.text("SELECT id FROM stock_transfer_events WHERE transfer_id='" + transfer +
                           "' ORDER BY rowid DESC LIMIT 1"),
                 "2024-03-06"};
       },
       "", read_salt},
      // A tool call may itself write: the assistant applying a change the
      // person's mode lets it apply without a tap.
      {"aiExecute",
       [](DrivenBook& book) -> Args {
         book.must("aiModeSave", {"auto"});
         const Json change = book.must(
             "aiChangeSave",
             {{{"callId", "call-auto"},
               {"title", "Takings"},
               {"typedMessages", {"Record the till's takings of 310.00"}},
               {"operations", Json::array({takings_operation(book, "2024-03-12", "310.00")})}}});
         EXPECT_EQ(change["autoAllowed"], true) << change.dump();
         return {"aiChangeApply", Json::array({change["id"], change["previewHash"], "auto"})};
       },
       "",
       [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"listEntries", {Json::object()}};
       }},
  };
}

inline std::vector<LocalWrite> ai_proposal_local_writes() {
  using core::Json;
  using Args = std::vector<Json>;
  return {
      {"aiBillCapture",
       "Reads a bill's two passes into a draft; it marks only this device's conversation as "
       "holding an attachment.",
       [](DrivenBook& book) -> Args {
         book.must("aiEnabledSave", {true});
         Json request = bill_readings();
         request["threadId"] = "t-bill";
         return {request};
       }},
      {"aiBillCaptureSave",
       "Proposes the confirmed bill in this device's list of changes; the bill travels once "
       "applied, as the writes of its steps.",
       [](DrivenBook& book) -> Args {
         const Json line = {{"description", "Printer paper"},
                            {"quantity", "1"},
                            {"unitPrice", "1000.00"},
                            {"accountId", account_id(book, "6200")},
                            {"taxClass", "standard"}};
         return {{{"callId", "call-bill"},
                  {"capture", bill_readings()},
                  {"draft",
                   {{"contactId", book.id("supplier")},
                    {"date", "2024-03-02"},
                    {"supplierNumber", "INV-31"},
                    {"amountBasis", "exclusive"},
                    {"lines", Json::array({line})}}}}};
       }},
      {"aiApprovalRuleSave",
       "Proposes the approval rules drafted from the person's words in this device's list of "
       "changes; the rules travel once applied.",
       [](DrivenBook&) -> Args {
         return {{{"callId", "call-rule"},
                  {"request",
                   {{"draft",
                     {{"docKind", "bill"},
                      {"tiers", Json::array({{{"over", "50000"}, {"approvers", {"Owner"}}}})}}},
                    {"typedMessages", Json::array({"Bills over 50k need the Owner"})}}}}};
       }},
      {"aiTurnUndo",
       "Proposes the undo of a turn's applied changes in this device's list of changes; the "
       "undo travels once applied, as the writes of its steps.",
       [](DrivenBook& book) -> Args {
         const Json change = proposed_takings(book, "call-turn", "turn-1");
         book.must("aiChangeApply", {change["id"], change["previewHash"], "tap"});
         return {"turn-1"};
       }},
  };
}

}  // namespace tavoro::db::test_support
