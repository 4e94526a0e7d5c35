// The write methods of the registry that change no synced record, each with
// why: what they write is this device's alone (sync's own state, the file
// itself), so no other device is to hold it.
#pragma once

#include <algorithm>
#include <vector>

#include "db/sync_ops/testing/write_drivers/ai_change_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/ai_plan_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/etims_station_local_writes.hpp"

namespace tavoro::db::test_support {

// Each entry gives a method, the reason its write stays on the device and, where it is to be
// called with arguments, a function that prepares them. Order counts: saveStaffPin comes before
// posSwitchCashier, which uses its PIN, and the till's lock comes last. The list is returned by
// value, so local_writes can add to its copy without changing this one.
inline std::vector<LocalWrite> listed_local_writes() {
  // Built on the first call and kept, so later calls only copy it.
  static const std::vector<LocalWrite> kLocal = {
      {"syncTurnOn", "Joins this device to a space: sync's own state on this device."},
      {"syncTurnOff", "Leaves the space: sync's own state on this device."},
      {"syncKey", "Hands this device's sealed space key to its host."},
      {"syncRead", "Reads this device's outbox; it writes only the outbox's own marks."},
      {"syncAck", "Marks this device's outbox as taken by the space."},
      {"syncApply", "Takes in a peer's changes: what it writes came from another device."},
      {"aiModeSave", "The member's own assistant mode, kept on this device.",
       [](DrivenBook&) -> std::vector<core::Json> { return {"ask"}; }},
      {"aiPrefsSave", "The member's own assistant preferences, kept on this device.",
       [](DrivenBook&) -> std::vector<core::Json> {
         return {core::parse_json(R"({"autoApply":[],"noticeSeen":true,"shareNames":false})")};
       }},
      {"aiAliasesSave", "The names the assistant says for records, kept on this device.",
       [](DrivenBook&) -> std::vector<core::Json> {
         // Aliases are passed as a list, each tying a spoken name to a record's kind and id.
         return {core::parse_json(R"([{"kind":"contact","realId":"c-4","alias":"Supplier B"}])")};
       }},
      {"aiThreadTaint", "What a conversation of this device's assistant has read.",
       [](DrivenBook&) -> std::vector<core::Json> {
         // The first argument names the conversation and the second lists what it has read.
         return {"t-1", core::parse_json(R"(["import"])")};
       }},
      {"saveStaffPin", "A till PIN is kept on the device whose till it opens.",
       [](DrivenBook&) -> std::vector<core::Json> {
         // The id and PIN here must stay the same as those in the next entry, which signs this
         // person in at the till.
         return {{{"id", "m1"}, {"name", "Wambui"}, {"tillRole", "manager"}, {"pin", "482913"}}};
       }},
      {"posSwitchCashier", "Who stands at this device's till.",
       [](DrivenBook&) -> std::vector<core::Json> {
         // Works only after saveStaffPin has stored m1 on this device.
         return {{{"till", "Front"}, {"staffId", "m1"}, {"pin", "482913"}}};
       }},
      {"recordExport", "Counts the day's exports of this device in its audit log.",
       [](DrivenBook&) -> std::vector<core::Json> {
         // Describes an export of the first quarter of 2024; no file is made here.
         return {{{"kind", "list.invoices"},
                  {"format", "csv"},
                  {"from", "2024-01-01"},
                  {"to", "2024-03-31"}}};
       }},
      {"wfDrain",
       "Takes this device's waiting automatic tasks forward; with none waiting it "
       "writes nothing, and a task's own writes are its methods'.",
       [](DrivenBook&) -> std::vector<core::Json> { return {}; }},
      {"aiChangeSave",
       "Keeps a change the assistant proposes in this device's list of them; what it changes "
       "travels once applied, as the writes of its steps.",
       [](DrivenBook& book) -> std::vector<core::Json> {
         // The assistant is switched on before the change is saved.
         book.must("aiEnabledSave", {true});
         // The operation is kept as a proposal, so no takings are booked by it. Its amount is
         // text, "90.00", and its two accounts are given by id, found from codes 1020 and 4000.
         return {{{"callId", "call-2"},
                  {"title", "Takings"},
                  {"operations", core::Json::array({{{"op", "transaction.create"},
                                                     {"date", "2024-03-11"},
                                                     {"accountId", account_id(book, "1020")},
                                                     {"amount", "90.00"},
                                                     {"direction", "in"},
                                                     {"categoryId", account_id(book, "4000")},
                                                     {"details", "Till"},
                                                     {"amount_basis", "inclusive"}}})}}};
       }},
      {"aiChangeReject", "Marks a proposed change of this device's assistant as turned down.",
       [](DrivenBook& book) -> std::vector<core::Json> {
         // A proposal of its own is turned down, under another call id than the entry above, so
         // the applied change that the next two entries use is left alone.
         return {proposed_takings(book, "call-3")["id"]};
       }},
      {"aiChangeReviewed", "Marks an applied change of this device's assistant as looked over.",
       [](DrivenBook& book) -> std::vector<core::Json> { return {book.id("ai change")}; }},
      {"aiChangeUndo",
       "Proposes the undo of an applied change in this device's list of changes; the undo "
       "travels once applied, as the writes of its steps.",
       [](DrivenBook& book) -> std::vector<core::Json> { return {book.id("ai change")}; }},
      {"syncClaimPlan",
       "Works out the claim the next write will make and holds it in this device's open books "
       "until that write; it writes nothing to the file."},
      {"syncRule",
       "Rules this device's pending claims by the space's answers, sync's own claim state; a "
       "claim found lost is undone by its write's own undo, which travels as that write's "
       "change.",
       [](DrivenBook&) -> std::vector<core::Json> { return {}; }},
      {"syncConflictDismiss",
       "Clears a conflict from this device's list of them, a table sync keeps to each device."},
      // Last: a locked till refuses what comes after it on this device.
      {"posLockTill", "Locks this device's till until a PIN opens it.",
       [](DrivenBook&) -> std::vector<core::Json> { return {"Front"}; }},
  };
  // Returns a copy of the static list, never a reference to it.
  return kLocal;
}

// The list with the domains' own lists of local writes joined in before the
// till's lock, which refuses every write after it.
inline const std::vector<LocalWrite>& local_writes() {
  // The joined list is built once, on the first call, and every caller then shares it by const
  // reference, in the same order.
  static const std::vector<LocalWrite> kLocal = [] {
    // A copy that can be added to freely; the lists of the other domains go into it alone.
    std::vector<LocalWrite> local = listed_local_writes();
    // The lock is found by its method name, not by position, so entries can be added to the list
    // above without a change here.
    auto lock = std::find_if(local.begin(), local.end(),
                             [](const LocalWrite& one) { return one.method == "posLockTill"; });
    // The lists go in one after the other, the eTIMS station's first and the assistant's proposals
    // second, both ahead of the lock.
    for (const std::vector<LocalWrite>& domain :
         {etims_station_local_writes(), ai_proposal_local_writes()}) {
      // Inserting may move the vector's storage and make the old iterator invalid, so the lock's
      // place is worked out anew from the one insert returns. With the lock at index 10 and three
      // entries to add, insert returns index 10 and adding 3 gives 13, where the lock now stands.
      // An empty list adds 0 and leaves it in place.
      lock = local.insert(lock, domain.begin(), domain.end()) + std::ssize(domain);
    }
    return local;
  }();
  return kLocal;
}

}  // namespace tavoro::db::test_support
