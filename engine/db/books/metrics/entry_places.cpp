/*
 * Maps ids to places by a hash table with linear probing, behind a table of bits that turns away
 * most ids never added. One hash gives the slot, the bit and the fingerprint. Adding and finding
 * share slot_of, which ends at the id's slot or the first empty one. The table grows before it is
 * more than half full, which is what lets a probe for an absent id end.
 */
#include "db/books/metrics/entry_places.hpp"

#include <functional>

namespace tavoro::db {
namespace {

// A power of two, kept so by doubling, because slots are chosen by masking with the size less one.
constexpr std::size_t kFirstSlots = 1024;

// The fingerprint is the hash's high half, the slot chosen by its low bits.
std::uint32_t fingerprint_of(std::uint64_t hash) {
  return static_cast<std::uint32_t>(hash >> 32);
}

}  // namespace

// Mixed, so that a hash of 32 bits (std::hash where size_t has 32) spreads
// over all 64 too.
std::uint64_t EntryPlaces::hash_of(std::string_view id) {
  return static_cast<std::uint64_t>(std::hash<std::string_view>{}(id)) * 0x9E37'79B9'7F4A'7C15ULL;
}

// An id begins where the one before it ends: with ends_ of 3 and 8, place 1 is bytes 3 to 7. The
// view holds only until an add changes bytes_.
std::string_view EntryPlaces::id(std::uint32_t place) const {
  const std::uint32_t begin = place == 0 ? 0 : ends_[place - 1];
  return std::string_view(bytes_).substr(begin, ends_[place] - begin);
}

// Needs a table that is not empty and has a free slot. Fingerprint and size are compared first, so
// the id's bytes are seldom read for a different id.
std::size_t EntryPlaces::slot_of(std::string_view id, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t fingerprint = fingerprint_of(hash);
  for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.place_after == 0) return at;
    if (slot.fingerprint == fingerprint && slot.size == id.size() &&
        std::string_view(bytes_).substr(slot.begin, slot.size) == id) {
      return at;
    }
  }
}

// A hash's bit, chosen by its high bits (the slot takes its low ones).
std::size_t EntryPlaces::bit_of(std::uint64_t hash) const {
  // 1,024 slots have 64 words of bits, so the mask keeps 12 bits of the hash, for 0 to 4,095.
  return static_cast<std::size_t>(hash >> 24) & (seen_.size() * 64 - 1);
}

bool EntryPlaces::might_hold(std::uint64_t hash) const {
  if (seen_.empty()) return false;
  const std::size_t bit = bit_of(hash);
  return (seen_[bit / 64] >> (bit % 64) & 1) != 0;
}

void EntryPlaces::mark(std::uint64_t hash) {
  const std::size_t bit = bit_of(hash);
  seen_[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

void EntryPlaces::prefetch(std::uint64_t hash) const {
  // With no slots the mask would be all ones and the index past the array.
  if (slots_.empty()) return;
  __builtin_prefetch(&slots_[static_cast<std::size_t>(hash) & (slots_.size() - 1)]);
}

void EntryPlaces::prefetch_id(std::uint64_t hash) const {
  if (slots_.empty()) return;
  const Slot& slot = slots_[static_cast<std::size_t>(hash) & (slots_.size() - 1)];
  // Looks at the first slot alone, without probing: this is a hint, and find gives the same answer
  // without it.
  if (slot.place_after != 0 && slot.fingerprint == fingerprint_of(hash)) {
    __builtin_prefetch(bytes_.data() + slot.begin);
  }
}

void EntryPlaces::reserve(std::size_t ids) {
  // Room for 5,000 ids asks for at least 10,002 slots, so 1,024 doubles up to 16,384. The table is
  // never made smaller.
  std::size_t slots = slots_.empty() ? kFirstSlots : slots_.size();
  while ((ids + 1) * 2 > slots) slots *= 2;
  if (slots != slots_.size()) grow_to(slots);
}

// Only slots move; places and bytes stay as they are. A slot keeps just half of its hash, so each
// id is hashed again from its bytes, and its bit is set anew because a bit's position depends on
// the table's size.
void EntryPlaces::grow_to(std::size_t slots) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slots, Slot{});
  seen_.assign(slots_.size() / 16, 0);
  for (const Slot& slot : old) {
    if (slot.place_after == 0) continue;
    const std::string_view held = std::string_view(bytes_).substr(slot.begin, slot.size);
    const std::uint64_t hash = hash_of(held);
    slots_[slot_of(held, hash)] = slot;
    mark(hash);
  }
}

std::uint32_t EntryPlaces::add(std::string_view id) {
  return add(id, hash_of(id));
}

std::uint32_t EntryPlaces::add(std::string_view id, std::uint64_t hash) {
  // Growth must come before the slot is chosen, since it would leave the reference below pointing
  // into the old table. With 512 ids held, the next add takes 1,024 slots to 2,048.
  if ((ends_.size() + 1) * 2 > slots_.size())
    grow_to(slots_.empty() ? kFirstSlots : slots_.size() * 2);
  Slot& slot = slots_[slot_of(id, hash)];
  if (slot.place_after != 0) return slot.place_after - 1;
  const auto begin = static_cast<std::uint32_t>(bytes_.size());
  bytes_.append(id);
  ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  // Read after the push, ends_.size() is the place plus one: the first id stores 1 and returns 0.
  slot = Slot{fingerprint_of(hash), static_cast<std::uint32_t>(ends_.size()), begin,
              static_cast<std::uint32_t>(id.size())};
  mark(hash);
  return slot.place_after - 1;
}

std::optional<std::uint32_t> EntryPlaces::find(std::string_view id) const {
  return find(id, hash_of(id));
}

std::optional<std::uint32_t> EntryPlaces::find(std::string_view id, std::uint64_t hash) const {
  if (slots_.empty() || !might_hold(hash)) return std::nullopt;
  const Slot& slot = slots_[slot_of(id, hash)];
  if (slot.place_after == 0) return std::nullopt;
  return slot.place_after - 1;
}

}  // namespace tavoro::db
