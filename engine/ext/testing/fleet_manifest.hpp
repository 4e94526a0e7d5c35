// A whole block manifest for tests that read what a manifest adds, does or
// changes: trips with states and an approval, vehicles without, a slot, params,
// an export, a menu view and workflows with every kind of step.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ext/manifest.hpp"

namespace tavoro::ext::testing {

// Holds the JSON text of a sample block manifest and a helper that parses it, so tests can use the
// raw text or the read value. The trip record carries the state machine: draft to sent by `send`,
// then approved or rejected by approvals, and from rejected back to sent by `send_again`. The
// `pay` workflow hangs on that machine, since it starts from the approved decision and its `close`
// transition leaves the approved state. Sections refer to each other by plain strings, such as
// `$slot.approvers`, `$param.days` and `total` in the approval, so a renamed id must be changed at
// its uses too.
inline constexpr std::string_view kFleetManifest = R"({
  "manifest": 1, "id": "x.fleet", "version": "1.0.0", "catalogue": 44,
  "name": "Fleet", "summary": "Vehicles and their trips.", "place": "Stock",
  "requires": {"blocks": ["purchases"]},
  "permissions": [{"id": "x.fleet.view", "label": "See trips"},
                  {"id": "x.fleet.edit", "label": "Record trips"},
                  {"id": "x.fleet.approve", "label": "Send trips"}],
  "roleDefaults": {"owner": ["*"], "clerk": ["x.fleet.view", "x.fleet.edit", "x.fleet.view", "bills.create"]},
  "scopes": ["bills.create@1"],
  "records": [
    {"type": "x.fleet.trip", "label": {"one": "Trip", "many": "Trips"}, "numbering": {"prefix": "TR"},
     "permissions": {"view": "x.fleet.view", "edit": "x.fleet.edit"},
     "fields": [
       {"key": "destination", "type": "text", "max": 100, "class": "general"},
       {"key": "total", "type": "money", "label": "Trip cost", "material": true, "class": "cost"},
       {"key": "dueDate", "type": "date", "index": true, "class": "general"},
       {"key": "driver", "type": "link", "to": "hr.employee", "class": "general"},
       {"key": "status", "type": "choice", "class": "general",
        "options": [{"value": "open", "label": "Open"}, {"value": "shut", "label": "Shut"}]},
       {"key": "approved_note", "type": "text", "system": true, "class": "general"}],
     "states": {"initial": "draft", "list": ["draft", "sent", "approved", "rejected", "done"],
                "terminal": ["done"], "editableIn": ["rejected"],
                "transitions": [
                  {"from": "draft", "action": "send", "to": "sent", "perm": "x.fleet.approve"},
                  {"from": "sent", "action": "approve", "to": "approved", "by": "approvals"},
                  {"from": "sent", "action": "reject", "to": "rejected", "by": "approvals", "note": true},
                  {"from": ["rejected"], "action": "send_again", "to": "sent"},
                  {"from": "approved", "action": "close", "to": "done"}]},
     "approval": {"submitAction": "send", "amountField": "total"},
     "display": "destination"},
    {"type": "x.fleet.vehicle", "label": {"one": "Vehicle", "many": "Vehicles"},
     "permissions": {"view": "x.fleet.view", "edit": "x.fleet.edit"},
     "fields": [{"key": "plate", "type": "text", "class": "general"}],
     "display": "plate"}],
  "views": [{"id": "trips", "record": "x.fleet.trip", "kind": "list", "columns": ["destination"],
             "filters": [], "nav": {"label": "Trips", "place": "Stock"}},
            {"id": "invoices", "record": "sales.invoice", "kind": "list", "columns": [], "filters": [],
             "nav": {"label": "Invoices", "place": "Sales"}}],
  "exports": [{"record": "x.fleet.trip"}, {"record": "x.fleet.vehicle", "dateField": "bought"},
              {"record": "sales.invoice"}],
  "slots": [{"id": "approvers", "kind": "ref<role>", "label": "Approvers", "required": true},
            {"id": "account", "kind": "ref<money.account>"}],
  "params": [{"id": "limit", "type": "money", "label": "Limit", "default": "5000.00"},
             {"id": "days", "type": "count", "default": 3, "max": 30}],
  "workflows": [
    {"id": "remind", "label": "Remind the driver", "order": 2,
     "trigger": {"record": "x.fleet.trip", "dateReached": {"field": "dueDate", "days": "$param.days"}},
     "steps": [{"id": "tell", "notify": {"to": [{"employee": "$record.driver"}],
                                          "text": "{{record.destination}} is due"}}],
     "limits": {"steps": 1, "postings": 0, "value": "0"}},
    {"id": "pay", "label": "Pay for approved trips",
     "trigger": {"approvalDecided": "x.fleet.trip", "status": "approved"},
     "when": {"gte": ["$record.total", "5000.00"]},
     "steps": [
       {"id": "bill", "call": "bills.create@1", "args": {"amount": "$record.total"}, "onError": "todo"},
       {"id": "check", "branch": {"if": {"eq": ["$record.status", "open"]},
        "then": [{"id": "close", "transition": {"record": "$record", "action": "close",
                                                "set": {"approved_note": "$steps.bill.number"}},
                  "onError": "stop"}],
        "else": [{"id": "tell", "notify": {"to": [{"creator": "$record"}, {"role": "$slot.approvers"}],
                                            "text": "{{record.destination}} is over {{ param.limit }}"}}]}},
       {"id": "log", "create": {"record": "x.fleet.vehicle", "fields": {"plate": "KAA 001A"}},
        "onError": "stop"}],
     "limits": {"steps": 5, "postings": 1, "value": "100000.00"}}]
})";

// Parses the text anew on each call, so a caller gets a Manifest of its own and can alter it
// without touching what another test sees. Call it while a test is running, because a text that no
// longer reads is reported through that test.
inline Manifest fleet_manifest() {
  auto manifest = read_manifest_text(kFleetManifest);
  // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so do not
  // compile in a function that returns a Manifest. The streamed part is evaluated when the check
  // fails, which is the one case where `manifest.error()` may be called.
  EXPECT_TRUE(manifest) << describe(manifest.error());
  // After a failed read there is no value to dereference, so an empty Manifest is handed back. The
  // test is already marked as failed by then, and later mismatches in it, such as missing records,
  // follow from the read error.
  return manifest ? *manifest : Manifest{};
}

}  // namespace tavoro::ext::testing
