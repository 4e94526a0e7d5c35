// The rows the apply writes when another device's change does not go through as
// sent: an unreadable change, a change the books refused, an edit superseded by
// one already kept here, and a record renamed so that two devices' records with
// one code can both stay. Conflict ids are derived from what happened, so the
// same event is listed once however often it arrives.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "db/sync/sync.hpp"

namespace tavoro::db {

struct BooksContext;

// A sync_rejects row "Unreadable change" with the stamp and table cut to 64
// characters and the key "[]".
core::Status record_unreadable_change(BooksContext& ctx, const SyncOp& change);

// A sync_rejects row with `words` ("Refused by this device's books" unless
// the refusal says more) and a 'rejected' conflict under
// stable_id("reject|" + table + "|" + key + "|" + stamp).
core::Status record_refused_change(BooksContext& ctx, const SyncOp& change,
                                   std::string_view key_json,
                                   std::string_view words = "Refused by this device's books");

// Why a second copy of a row written once, with other content, is not taken.
inline constexpr std::string_view kDifferingCopy =
    "Another device sent a different copy of an automatic task's run these books keep: it "
    "was kept aside, not taken";

// Takes back the refusal recorded for this very change (its row and its
// 'rejected' conflict), once the change is applied: one refused because it
// came ahead of a row it needs is no refusal when it is taken on its replay.
core::Status clear_refused_change(BooksContext& ctx, const SyncOp& change,
                                  std::string_view key_json);

// Keeps a change that waits for its cause in the quarantine with its body (and
// the changes it travels with, `with`: an entry's lines), and lists it in
// sync_rejects with why ("Kept aside: ..."). A change of a row whose earlier
// change waits already joins it, after it, and waits with it (the body is then
// the row's changes in order); the same change kept again is kept once.
core::Status record_held_change(BooksContext& ctx, const SyncOp& change, std::string_view key_json,
                                std::string_view reason, std::span<const SyncOp* const> with = {});

// The changes of a row still waiting, once the ones before them went in.
core::Status keep_held_changes(BooksContext& ctx, std::string_view table, std::string_view key_json,
                               std::span<const SyncOp> waiting);

// Removes a kept change's quarantine row and its listing once it went in.
core::Status clear_held_change(BooksContext& ctx, std::string_view table,
                               std::string_view key_json);

// A 'superseded_edit' conflict for the column ("_del" for a delete) under
// stable_id("edit|" + table + "|" + key + "|" + column + "|" + stamp).
core::Status record_superseded_edit(BooksContext& ctx, std::string_view table,
                                    std::string_view key_json, std::string_view column,
                                    std::string_view stamp);

// A 'renamed' conflict under stable_id("rename|" + table + "|" + row id + "|" +
// new value), its detail naming the old and new values.
core::Status record_rename_conflict(BooksContext& ctx, std::string_view table,
                                    std::string_view row_id, std::string_view from,
                                    std::string_view to);

}  // namespace tavoro::db
