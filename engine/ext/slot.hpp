// The values a block asks for when it is installed instead of fixing them
// (`slots`): an account to pay from, the role that gets a notice. The value
// itself is the block's binding, kept by the books, never in the manifest.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ext/manifest_kinds.hpp"

namespace tavoro::ext {

struct Slot {
  std::string id;
  std::string kind;            // `ref<money.account>`, `ref<role>`, ...; read as any text
  std::optional<Json> filter;  // a JSON object narrowing the values offered
  bool required = false;       // bound before the block is activated
  std::optional<std::string> label;

  bool operator==(const Slot&) const = default;
};

const RecordShape& record_shape(RecordTag<Slot>);

// The first slot with that id (compared exactly), or null.
const Slot* find_slot(std::span<const Slot> slots, std::string_view id);

}  // namespace tavoro::ext
