#include "core/strict_json.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavoro::core {
namespace {

// Objects this small are searched member by member; larger ones keep a set of
// names so that a hostile object of many members still parses in linear time.
constexpr std::size_t kLinearScanMembers = 8;

enum class Failure { None, NotJson, RepeatedMember, OutOfBounds };

// Builds the value from nlohmann's parse events, as its own DOM builder does, but
// gathers an object's members itself so that a repeated name is seen before it is
// merged, and stops at the first value past the bounds, before it is built.
//
// The members gathered are moved into their object when it closes: appending to
// the object as it grows would copy every earlier member (with everything under
// it) whenever the vector moves, since a member's name is const.
class StrictDomBuilder {
 public:
  explicit StrictDomBuilder(const JsonBounds& bounds) : bounds_(bounds) {}

  bool null() { return place(Json(nullptr)) != nullptr; }
  bool boolean(bool value) { return place(Json(value)) != nullptr; }
  bool number_integer(Json::number_integer_t value) { return place(Json(value)) != nullptr; }
  bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)) != nullptr; }
  bool number_float(Json::number_float_t value, const Json::string_t& /*text*/) {
    return place(Json(value)) != nullptr;
  }
  bool string(Json::string_t& value) { return place(Json(std::move(value))) != nullptr; }
  // JSON text never yields binary values; refuse rather than guess.
  bool binary(Json::binary_t& /*value*/) { return fail(Failure::NotJson); }

  bool start_object(std::size_t /*members*/) { return open(Json::object()); }
  bool start_array(std::size_t /*items*/) { return open(Json::array()); }
  bool end_object() {
    Open& top = open_.back();
    auto& members = top.container->get_ref<Json::object_t&>();
    members.reserve(top.members.size());
    // The vector's own append: ordered_map's insert would search again.
    for (auto& [name, value] : top.members) members.emplace_back(std::move(name), std::move(value));
    return close();
  }
  bool end_array() { return close(); }

  bool key(Json::string_t& name) {
    Open& top = open_.back();
    if (is_repeat(top, name)) return fail(Failure::RepeatedMember);
    top.members.emplace_back(std::move(name), Json());
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const Exception& /*error*/) {
    return fail(Failure::NotJson);
  }

  Failure failure() const { return failure_; }
  Json take_root() { return std::move(root_); }

 private:
  struct Open {
    Json* container = nullptr;
    // An object's members so far; the last one's value is the one being read.
    std::vector<std::pair<std::string, Json>> members;
    std::unordered_set<std::string> names;
    bool byte_array = false;  // its items count against max_byte_items
  };

  bool counted_in_bounds() {
    const bool byte_item = !open_.empty() && open_.back().byte_array;
    if (byte_item) return ++byte_items_ <= bounds_.max_byte_items;
    return ++values_ <= bounds_.max_values;
  }

  // Whether an array opening now is the value of the byte-array member.
  bool opens_byte_array(const Json& container) const {
    if (bounds_.byte_array_member.empty() || !container.is_array() || open_.empty()) return false;
    const Open& top = open_.back();
    return top.container->is_object() && top.members.back().first == bounds_.byte_array_member;
  }

  Json* place(Json value) {
    if (!counted_in_bounds()) {
      failure_ = Failure::OutOfBounds;
      return nullptr;
    }
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Open& top = open_.back();
    if (top.container->is_array()) {
      auto& items = top.container->get_ref<Json::array_t&>();
      items.push_back(std::move(value));
      return &items.back();
    }
    Json& slot = top.members.back().second;
    slot = std::move(value);
    return &slot;
  }

  bool open(Json container) {
    if (open_.size() >= bounds_.max_depth) return fail(Failure::OutOfBounds);
    const bool byte_array = opens_byte_array(container);
    Json* placed = place(std::move(container));
    if (placed == nullptr) return false;
    open_.push_back(Open{placed, {}, {}, byte_array});
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  static bool is_repeat(Open& top, const std::string& name) {
    const auto& members = top.members;
    if (members.size() < kLinearScanMembers) {
      return std::ranges::any_of(members, [&](const auto& member) { return member.first == name; });
    }
    if (top.names.empty()) {
      for (const auto& member : members) top.names.insert(member.first);
    }
    return !top.names.insert(name).second;
  }

  bool fail(Failure failure) {
    failure_ = failure;
    return false;
  }

  JsonBounds bounds_;
  Json root_;
  std::vector<Open> open_;
  std::uint64_t values_ = 0;
  std::uint64_t byte_items_ = 0;
  Failure failure_ = Failure::None;
};

}  // namespace

Result<Json> parse_json_refusing_duplicates(std::string_view text, const JsonBounds& bounds) {
  StrictDomBuilder builder(bounds);
  const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder);
  if (parsed) return builder.take_root();
  switch (builder.failure()) {
    case Failure::RepeatedMember:
      return std::unexpected(fields_error());
    case Failure::OutOfBounds:
      return std::unexpected(invalid_input(bounds.refusal));
    case Failure::None:
    case Failure::NotJson:
      break;
  }
  return std::unexpected(invalid_input(kNotValidJson));
}

}  // namespace tavoro::core
