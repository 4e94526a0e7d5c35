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

namespace tavoro::db {

class EntryPlaces {
 public:
  // The id's place, given it when new.
  std::uint32_t add(std::string_view id);
  // The id's place; none when it was never added.
  std::optional<std::uint32_t> find(std::string_view id) const;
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
  void grow();
  std::size_t bit_of(std::uint64_t hash) const;
  bool might_hold(std::uint64_t hash) const;
  void mark(std::uint64_t hash);

  std::vector<Slot> slots_;  // a power of two, at most half full
  // One bit a hash chooses, set for every id held: most look-ups of an id
  // never added end at its bit, in a table of a byte an id, which the cache
  // keeps where it misses the slots.
  std::vector<std::uint64_t> seen_;
  std::string bytes_;
  std::vector<std::uint32_t> ends_;  // where each place's id ends in bytes_
};

}  // namespace tavoro::db
