// The tables the readers module holds between calls. The page hands a table's rows
// over once and names them by a handle in each reader's call that follows (every
// layout of the pack tried, the guess, the read), so a table of a million rows is
// sent, joined and split into rows once, not once a reader. The page drops a table
// when its read ends or fails, so a few are ever held at once; more is a table not
// dropped, refused rather than let grow.
//
// A statement's table is held to the lines one import takes: a reader's result of more
// is refused as it is read, in the import's own words, before a million lines are
// written out for the page only to be refused at the save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>

#include "core/error.hpp"
#include "importers/importers.hpp"

namespace tavoro::wasm {

inline constexpr std::size_t kMaxHeldTables = 4;
inline constexpr std::string_view kTableNotHeld =
    "The file's rows are no longer at hand. Choose the file again.";
inline constexpr std::string_view kTooManyTables =
    "Too many files are being read at once. Reload the app and try again.";
struct HeldTable {
  importers::ReaderInput input;
  // A statement's table, whose readings are held to the lines one import takes.
  bool statement = false;
};

class HeldTables {
 public:
  // The handle the rows are held by from now on.
  core::Result<std::uint32_t> hold(importers::Rows rows, bool statement);
  // The table held by the handle; none when not held.
  const HeldTable* find(std::uint32_t handle) const;
  void drop(std::uint32_t handle);

 private:
  std::map<std::uint32_t, HeldTable> held_;
  std::uint32_t next_ = 1;
};

// The module's own tables.
HeldTables& held_tables();

}  // namespace tavoro::wasm
