// The fixed catalogue of the tables device sync captures and applies: each
// table's key, its columns every device computes for itself, its byte columns,
// the columns carried together in every update, the order its rows are seeded
// in, and whether its rows change after they are written. The capture triggers
// are generated from it; a table it does not name is never captured.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::db {

struct SyncTable {
  std::string_view name;
  std::vector<std::string_view> key_columns;
  std::vector<std::string_view> local_columns;
  std::vector<std::string_view> blob_columns;
  std::vector<std::string_view> group_columns;
  std::string_view order_by;
  // False: only inserts are captured, and capture stamps no sync_clock row.
  bool mutable_rows = true;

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
