// How each step of an assistant change is undone once the change is applied,
// and the groups of those entries that belong to one proposed operation.
// Written as an object whose one member names the variant and holds its
// members: {"Created":{"step":0,"table":"invoices","method":"voidInvoice"}}.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "changes/read_error.hpp"
#include "changes/record_shape.hpp"
#include "changes/step_record.hpp"
#include "core/json.hpp"

namespace tavoro::changes {

struct Undo {
  // The records that plan step `step` created in `table` (found among the
  // receipt's created records) are reversed by calling `method` on each.
  struct Created {
    std::uint64_t step = 0;
    std::string table;
    std::string method;  // "voidInvoice", "reverseEntry", "undoAssetEntry"...
    bool operator==(const Created&) const = default;
  };
  // The earlier state is put back by `step`, guarded by the call of
  // `guard_method` with `guard_args`.
  struct Restore {
    Step step;
    std::string guard_method;
    std::vector<core::Json> guard_args;  // value trees
    bool operator==(const Restore&) const = default;
  };
  // The stock movements of plan step `step` are undone by inverse movements.
  struct StockDelta {
    std::uint64_t step = 0;
    bool operator==(const StockDelta&) const = default;
  };
  // The step cannot be undone; `reason` tells the person why.
  struct NotUndone {
    std::string reason;
    bool operator==(const NotUndone&) const = default;
  };

  std::variant<Created, Restore, StockDelta, NotUndone> entry;

  bool operator==(const Undo&) const = default;
};

// Positions (from 0) in a list of undo entries: one group per proposed
// operation, the entries its steps added, ascending.
using UndoGroups = std::vector<std::vector<std::uint64_t>>;

// The variant names in declaration order, as an unknown one lists them.
inline constexpr std::array<std::string_view, 4> kUndoVariantNames{"Created", "Restore",
                                                                   "StockDelta", "NotUndone"};
// The variant index of a name, compared byte for byte.
std::optional<std::size_t> undo_variant_name(std::string_view name);
std::string_view undo_variant_of(const Undo& undo);

ReadResult<Undo> read_undo(const core::Json& value);
ReadResult<std::vector<Undo>> read_undo_list(const core::Json& value);
ReadResult<UndoGroups> read_undo_groups(const core::Json& value);

void write_undo_json(std::string& out, const Undo& undo);
void write_undo_list_json(std::string& out, const std::vector<Undo>& undo);
void write_undo_groups_json(std::string& out, const UndoGroups& groups);

// The field kinds of a record that holds undo entries.
struct UndoKind {
  using Value = Undo;
  static ReadResult<Undo> read(const core::Json& value) { return read_undo(value); }
  static void write_text(std::string& out, const Undo& value) { write_undo_json(out, value); }
  static core::Json tree(const Undo& value);
};

}  // namespace tavoro::changes
