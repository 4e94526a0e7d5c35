// Texts a read meets many times (the accounts of its lines), each held once
// and given a place, 0, 1, 2, … in the order first met: a line then carries a
// small number where it would copy or compare its text, and the text is
// written once a group.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/text_hash.hpp"

namespace tavoro::db {

class TextPlaces {
 public:
  // The text's place, given it when new.
  std::uint32_t place_of(std::string_view text) {
    if (const auto found = places_.find(text); found != places_.end()) return found->second;
    const auto place = static_cast<std::uint32_t>(texts_.size());
    texts_.emplace_back(text);
    places_.emplace(std::string(text), place);
    return place;
  }
  // The place of a text given one; none for another.
  std::optional<std::uint32_t> find(std::string_view text) const {
    const auto found = places_.find(text);
    if (found == places_.end()) return std::nullopt;
    return found->second;
  }
  std::string_view text(std::uint32_t place) const { return texts_[place]; }
  std::size_t size() const { return texts_.size(); }

 private:
  std::vector<std::string> texts_;
  std::unordered_map<std::string, std::uint32_t, core::TextHash, std::equal_to<>> places_;
};

}  // namespace tavoro::db
