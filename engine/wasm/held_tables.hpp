// The tables and books the readers module holds between calls. The page hands a
// table's rows over once and names them by a handle in each reader's call that
// follows (every layout of the pack tried, the guess, the read), so a table of a
// million rows is sent, joined and split into rows once, not once a reader. A cash
// book read from its tabs is held the same way: the page is answered its counts and
// categories and asks for the save's lines later, so a million rows are never
// written out for it. The page drops what it holds when its read ends or fails, so
// a few are ever held at once; more is one not dropped, refused rather than let grow.
//
// A statement's table is held to the lines one import takes: a reader's result of more
// is refused as it is read, in the import's own words, before a million lines are
// written out for the page only to be refused at the save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>

#include "core/error.hpp"
#include "importers/cash_book.hpp"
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

// At most kMaxHeldTables of one kind, by handles that rise from 1.
template <typename Held>
class HeldStore {
 public:
  // The handle the value is held by from now on.
  core::Result<std::uint32_t> hold(Held value) {
    if (held_.size() >= kMaxHeldTables) {
      return std::unexpected(core::invalid_input(kTooManyTables));
    }
    const std::uint32_t handle = next_++;
    held_.emplace(handle, std::move(value));
    return handle;
  }
  // The value held by the handle; none when not held.
  const Held* find(std::uint32_t handle) const {
    const auto found = held_.find(handle);
    return found == held_.end() ? nullptr : &found->second;
  }
  void drop(std::uint32_t handle) { held_.erase(handle); }

 private:
  std::map<std::uint32_t, Held> held_;
  std::uint32_t next_ = 1;
};

using HeldTables = HeldStore<HeldTable>;
using HeldBooks = HeldStore<importers::CashBook>;

// The module's own tables and books.
HeldTables& held_tables();
HeldBooks& held_books();

}  // namespace tavoro::wasm
