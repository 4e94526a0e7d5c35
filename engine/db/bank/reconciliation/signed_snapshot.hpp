// The frozen copy of a signed reconciliation: its items as immutable rows, the
// SHA-256 of those items, the heads of the event chains at signing, and the
// header text kept in snapshot_json. Texts that are hashed or stored keep the
// declared member order.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/recon_chain.hpp"
#include "db/bank/reconciliation/reconciliation.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kSnapshotTag = "tavoro.recon.snapshot.v1";
inline constexpr std::size_t kMostSnapshotBytes = 1'048'576;
inline constexpr std::string_view kSnapshotTooLarge = core::kReconRecordTooLarge;

struct ChainHead {
  std::int64_t seq = 0;
  std::string hash;
};
using ChainHeads = std::map<std::string, ChainHead>;  // by device id, byte order

struct FrozenSnapshot {
  std::string hash;
  std::string text;  // the SignedSnapshot as stored in snapshot_json
};

// 64 lower-case hexadecimal digits of the SHA-256 of
// ["tavoro.recon.snapshot.v1",[items in order]], every item in declared order.
core::Result<std::string> snapshot_items_hash(std::span<const ReconItem> items);

// The compact text of the record, its 28 members in declared order.
core::Result<std::string> reconciliation_text(const Reconciliation& record);

// Each device's last event in the chain.
core::Result<ChainHeads> read_chain_heads(BooksContext& books);

// Inside the sign-off's write: stores the view's items under their hash (rows
// already there are kept) in sync groups of at most 2,000, and answers the
// header text of the signed view with its lists emptied. A header over 1 MiB
// is INVALID_INPUT kSnapshotTooLarge.
core::Result<FrozenSnapshot> freeze_snapshot(BooksContext& books, const Reconciliation& view);

struct SignedSnapshot {
  Reconciliation reconciliation;
  std::uint64_t item_count = 0;
  std::string snapshot_hash;
  ChainHeads heads;
};

// A stored or received header: exactly its four members, the record read by
// its rules (unknown members ignored there), every value checked. What does
// not read is STORAGE_ERROR.
core::Result<SignedSnapshot> read_signed_snapshot(const core::Json& value);
core::Result<SignedSnapshot> read_signed_snapshot_text(std::string_view text);

// The frozen items of the reconciliation and hash, in position order.
core::Result<std::vector<ReconItem>> load_snapshot_items(BooksContext& books,
                                                         std::string_view reconciliation_id,
                                                         std::string_view snapshot_hash);

}  // namespace tavoro::db
