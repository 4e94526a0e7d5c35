/*
 * Cuts a stored audit detail down to what the caller may read, going by the class words kept
 * beside it. A member's words are parsed into a class set, which is then held against the caller's
 * grants; words that cannot be parsed count as not readable.
 */
#include "db/base/audit_privacy.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/enum_words.hpp"
#include "db/base/class_reads.hpp"

namespace tavoro::db {
namespace {

// The classes a row keeps for a member; none when a word is not one of ours.
std::optional<FieldClasses> stored_classes(const core::Json& words) {
  if (!words.is_array()) return std::nullopt;
  FieldClasses classes;
  for (const core::Json& word : words) {
    if (!word.is_string()) return std::nullopt;
    const auto one =
        core::parse_enum_word<FieldClass>(kFieldClassWords, word.get_ref<const std::string&>());
    if (!one) return std::nullopt;
    classes = classes | *one;
  }
  // An empty array gives the empty set, which differs from nullopt: no class needed, as against
  // classes unknown.
  return classes;
}

bool reads_stored(const BooksContext& books, const core::Json& words) {
  const std::optional<FieldClasses> classes = stored_classes(words);
  return classes && caller_reads_classes(books, *classes);
}

}  // namespace

core::Json audit_detail_for_reader(const BooksContext& books, core::Json detail,
                                   const core::Json& classes) {
  // Comes before the look at the classes, so the device owner gets the detail even where they are
  // missing.
  if (!books.session_actor) return detail;
  if (!classes.is_object()) return nullptr;
  if (!detail.is_object()) {
    const auto whole = classes.find("");
    return whole == classes.end() || reads_stored(books, *whole) ? detail : core::Json(nullptr);
  }
  // Walks the classes, not the detail, so erasing does not disturb the loop.
  for (const auto& [key, words] : classes.items()) {
    if (!reads_stored(books, words)) detail.erase(key);
  }
  return detail;
}

}  // namespace tavoro::db
