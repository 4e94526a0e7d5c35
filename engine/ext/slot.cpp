/*
 * Describes an install-time slot as a constant key table, handed out by tag type, and finds a slot
 * by its id.
 */
#include "ext/slot.hpp"

#include <algorithm>
#include <array>

#include "ext/json_object_kind.hpp"

namespace tavoro::ext {
namespace slot_shape {

// A false `required` is not written back. The last three keys may be absent, so an array of just
// id and kind is a whole slot.
constexpr std::array kSlotKeys{
    required_key<&Slot::id, TextKind>("id"),
    required_key<&Slot::kind, TextKind>("kind"),
    optional_key<&Slot::filter, JsonObjectKind>("filter"),
    defaulted_key<&Slot::required, BoolKind>("required", WhenDefault::LeftOut),
    optional_key<&Slot::label, TextKind>("label"),
};

}  // namespace slot_shape

const RecordShape& record_shape(RecordTag<Slot>) {
  static constexpr RecordShape kShape{"struct Slot", slot_shape::kSlotKeys};
  return kShape;
}

const Slot* find_slot(std::span<const Slot> slots, std::string_view id) {
  const auto found =
      std::find_if(slots.begin(), slots.end(), [id](const Slot& slot) { return slot.id == id; });
  // The pointer refers to the caller's element and is valid only while that stays in place.
  return found == slots.end() ? nullptr : &*found;
}

}  // namespace tavoro::ext
