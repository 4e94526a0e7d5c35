// The claims block "x.spend" that tests of workflow runs install: each claim
// paid out from the bound till into the bound expense by an automatic task,
// once a person gives the OK, its expense dated as the test's book needs;
// with receipts, a second record whose own task files each receipt made.
#pragma once

#include <string_view>

#include "core/json.hpp"

namespace tavoro::db::test_support {

// Builds the manifest in two stages: a fixed JSON text parsed into a tree, then edits to that
// tree. The date is written into the one step of "pay", and without receipts the result is
// returned there, with one record type and one workflow. With receipts, a second record type and a
// second workflow join them under the same "x.spend.edit" permission. The date is stored as given,
// with no check of its form here.
inline core::Json spend_block_manifest(std::string_view expense_date, bool with_receipts) {
  core::Json manifest = core::parse_json(R"({
  "manifest": 1, "id": "x.spend", "version": "1.0.0", "catalogue": 44,
  "name": "Spending", "summary": "Claims paid out.", "place": "Money",
  "scopes": ["expenses.record@1"],
  "permissions": [{"id": "x.spend.edit", "label": "Enter claims"}],
  "roleDefaults": {"Owner": ["*"]},
  "slots": [{"id": "till", "kind": "ref<money.account>", "label": "Paid from", "required": true},
            {"id": "claims", "kind": "ref<money.account>", "label": "Spent on",
             "required": true}],
  "records": [
    {"type": "x.spend.claim", "label": {"one": "Claim", "many": "Claims"},
     "permissions": {"view": "x.spend.edit", "edit": "x.spend.edit"},
     "fields": [{"key": "amount", "type": "money", "label": "Amount", "class": "general",
                 "material": true}],
     "dims": {"branch": "none", "department": "none", "project": "none"},
     "retention": "P2Y", "display": "amount"}],
  "workflows": [
    {"id": "pay", "label": "Pay claims",
     "trigger": {"record": "x.spend.claim", "created": true},
     "limits": {"steps": 1, "postings": 1, "value": "1000.00"},
     "steps": [{"id": "expense", "call": "expenses.record@1", "onError": "stop",
                "args": {"accountId": "$slot.claims", "paidFrom": "$slot.till", "date": "",
                         "amount": "$record.amount", "description": "Claim"}}]}]
})");
  // Finds "pay" by position, so this must come before the insert below, which moves "pay" to index
  // 1. Run after it, the write would add an "args" member to the filing step and leave the expense
  // date empty.
  manifest["workflows"][0]["steps"][0]["args"]["date"] = expense_date;
  if (!with_receipts) return manifest;
  // Appended, so the claim type stays at records[0] with or without receipts.
  manifest["records"].push_back(core::parse_json(R"(
    {"type": "x.spend.receipt", "label": {"one": "Receipt", "many": "Receipts"},
     "permissions": {"view": "x.spend.edit", "edit": "x.spend.edit"},
     "fields": [{"key": "note", "type": "text", "label": "Note", "class": "general"}],
     "states": {"initial": "open", "list": ["open", "filed"], "terminal": ["filed"],
                "transitions": [{"from": "open", "action": "file", "to": "filed",
                                 "by": "workflow", "undoAction": "reopen"},
                                {"from": "filed", "action": "reopen", "to": "open"}]},
     "dims": {"branch": "none", "department": "none", "project": "none"},
     "retention": "P2Y", "display": "note"})"));
  // Inserted at the front, so with receipts "file" is workflows[0] and "pay" workflows[1]. Its one
  // step only moves the record from "open" to "filed" and calls no operation, hence limits of 0
  // postings and 0.00 where "pay" has 1 and 1000.00.
  manifest["workflows"].insert(manifest["workflows"].begin(), core::parse_json(R"(
    {"id": "file", "label": "File receipts",
     "trigger": {"record": "x.spend.receipt", "created": true},
     "limits": {"steps": 1, "postings": 0, "value": "0.00"},
     "steps": [{"id": "filed", "transition": {"record": "$record", "action": "file"},
                "onError": "stop"}]})"));
  return manifest;
}

}  // namespace tavoro::db::test_support
