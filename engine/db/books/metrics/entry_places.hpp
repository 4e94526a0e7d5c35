// The entries a metric read names, each id held once and given a place
// (0, 1, 2, … in the order first named), found again by its text. A walk of a
// large journal's entries looks up millions of ids here, most of them named by
// none: std::unordered_map, a node a key, spent more than half a microsecond a
// look-up there, missing the cache at its bucket, its node and the node's
// text, and as long again freeing the nodes. Here the ids' bytes lie end to
// end in one string and the table is one array of slots, each a fingerprint
// of the id's hash beside its place and where its bytes lie.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/result.hpp"

namespace tavoro::db {

class EntryPlaces {
 public:
  // The id's place, given it when new.
  std::uint32_t add(std::string_view id);
  // The id's place; none when it was never added.
  std::optional<std::uint32_t> find(std::string_view id) const;

  // The same, for callers that ask for many ids a group at a time: the hash
  // is worked out once, and the slot where a look-up starts is asked of memory
  // ahead of the look-up, so a group's misses overlap where one at a time
  // each waited for the last (`EntryLookUps`).
  static std::uint64_t hash_of(std::string_view id);
  std::uint32_t add(std::string_view id, std::uint64_t hash);
  std::optional<std::uint32_t> find(std::string_view id, std::uint64_t hash) const;
  // False when no id of the hash was added; true may be wrong.
  bool might_hold(std::uint64_t hash) const;
  void prefetch(std::uint64_t hash) const;
  // Asks for the bytes of the id held where a look-up of the hash starts,
  // once that slot has come.
  void prefetch_id(std::uint64_t hash) const;
  // Room for this many ids without growing, so the slots asked ahead stay
  // where the adds will look.
  void reserve(std::size_t ids);

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // The id at a place.
  std::string_view id(std::uint32_t place) const;

 private:
  // Where the id's bytes lie is in its slot, so a look-up that finds its
  // fingerprint reads the bytes next, with no third read of where they are.
  struct Slot {
    std::uint32_t fingerprint = 0;
    std::uint32_t place_after = 0;  // the place + 1; 0 for an empty slot
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
  };

  // The slot holding the id, or the empty one where it would go.
  std::size_t slot_of(std::string_view id, std::uint64_t hash) const;
  void grow_to(std::size_t slots);
  std::size_t bit_of(std::uint64_t hash) const;
  void mark(std::uint64_t hash);

  std::vector<Slot> slots_;  // a power of two, at most half full
  // One bit a hash chooses, set for every id held: most look-ups of an id
  // never added end at its bit, in a table of a byte an id, which the cache
  // keeps where it misses the slots.
  std::vector<std::uint64_t> seen_;
  std::string bytes_;
  std::vector<std::uint32_t> ends_;  // where each place's id ends in bytes_
};

// Ids looked up in groups of kGroup: each queued with a value of the caller's
// (`value_of()`, asked only of an id that may be held), and
// `found(place, value)` called for those added to the places, in the order
// queued, once their group is full or at `finish`.
class EntryLookUps {
 public:
  static constexpr std::size_t kGroup = 16;

  explicit EntryLookUps(const EntryPlaces& places) : places_(places) {}

  template <class ValueOf, class Found>
  core::Status look_up(std::string_view id, ValueOf&& value_of, Found&& found) {
    const std::uint64_t hash = EntryPlaces::hash_of(id);
    if (!places_.might_hold(hash)) return {};
    places_.prefetch(hash);
    const std::uint32_t value = TAVORO_TRY(value_of());
    queued_.push_back(Queued{hash, static_cast<std::uint32_t>(bytes_.size()),
                             static_cast<std::uint32_t>(id.size()), value});
    bytes_.append(id);
    if (queued_.size() == kGroup) finish(found);
    return {};
  }

  template <class Found>
  void finish(Found&& found) {
    for (const Queued& queued : queued_) places_.prefetch_id(queued.hash);
    for (const Queued& queued : queued_) {
      const std::string_view id = std::string_view(bytes_).substr(queued.begin, queued.size);
      if (const std::optional<std::uint32_t> place = places_.find(id, queued.hash)) {
        found(*place, queued.value);
      }
    }
    queued_.clear();
    bytes_.clear();
  }

 private:
  struct Queued {
    std::uint64_t hash = 0;
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
    std::uint32_t value = 0;
  };

  const EntryPlaces& places_;
  std::vector<Queued> queued_;
  std::string bytes_;
};

}  // namespace tavoro::db
