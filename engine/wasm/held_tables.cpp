// The readers module's held tables, by handles that rise from 1.
#include "wasm/held_tables.hpp"

#include <utility>

namespace tavoro::wasm {

core::Result<std::uint32_t> HeldTables::hold(importers::Rows rows, bool statement) {
  if (held_.size() >= kMaxHeldTables) return std::unexpected(core::invalid_input(kTooManyTables));
  const std::uint32_t handle = next_++;
  HeldTable& table = held_[handle];
  table.input.rows = std::move(rows);
  table.statement = statement;
  return handle;
}

const HeldTable* HeldTables::find(std::uint32_t handle) const {
  const auto found = held_.find(handle);
  return found == held_.end() ? nullptr : &found->second;
}

void HeldTables::drop(std::uint32_t handle) {
  held_.erase(handle);
}

HeldTables& held_tables() {
  static HeldTables tables;
  return tables;
}

}  // namespace tavoro::wasm
