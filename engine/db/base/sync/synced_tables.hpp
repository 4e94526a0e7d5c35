// The fixed catalogue of the tables device sync captures and applies: each
// table's key, its columns every device computes for itself, its byte columns,
// the columns carried together in every update, the order its rows are seeded
// in, and whether its rows change after they are written. The capture triggers
// are generated from it; a table it does not name is never captured. A table
// whose rows are written once also says what its rows record: the check that a
// peer's insert of one comes with its cause, or why it records no consequence.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::db {

// What a written-once row records. A row that records the consequence of a
// document, submission or decision names the check (`rule`) the apply runs on a
// peer's insert of it; a row that is itself the act it records says why in
// `no_consequence`. A written-once table that says neither is taken from no peer.
struct SyncCause {
  std::string_view rule;
  std::string_view no_consequence;
};

struct SyncTable {
  std::string_view name;
  std::vector<std::string_view> key_columns;
  std::vector<std::string_view> local_columns;
  std::vector<std::string_view> blob_columns;
  std::vector<std::string_view> group_columns;
  std::string_view order_by;
  // False: only inserts are captured, and capture stamps no sync_clock row.
  bool mutable_rows = true;
  // Declared for every written-once table; empty for the others.
  SyncCause cause;

  bool is_local(std::string_view column) const;
  bool is_blob(std::string_view column) const;
  bool is_group(std::string_view column) const;
};

// Every entry in catalogue order (the order of seeding and trigger creation).
std::span<const SyncTable> synced_tables();

// The entry of exactly that name, or null.
const SyncTable* synced_table(std::string_view name);

// The text in double quotes, each double quote inside doubled.
std::string quote_identifier(std::string_view text);
// The text in single quotes, each single quote inside doubled.
std::string sql_text_literal(std::string_view text);

// The SQL condition that leaves out the meta rows device sync keeps to this
// device (core::local_only_meta_key), which are never captured nor seeded: on
// the key of the row named (NEW or OLD in a trigger), or of the table's own row
// when the name is empty.
std::string synced_meta_condition(std::string_view row);

}  // namespace tavoro::db
