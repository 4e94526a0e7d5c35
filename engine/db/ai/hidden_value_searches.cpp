/*
 * Matches a call's method and first argument against a small table of name searches, and loads the
 * preferences only on a match, to choose between letting the call through and an out-of-coverage
 * error.
 */
#include "db/ai/hidden_value_searches.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "core/json_lookup.hpp"
#include "core/result.hpp"
#include "db/ai/assistant_modes.hpp"

namespace tavoro::db {
namespace {

struct HiddenValueSearch {
  std::string_view method;
  std::string_view member;  // of the read's filter, its first argument
};

// The customer and supplier list matches a name, or any part of one.
constexpr std::array kHiddenValueSearches{
    HiddenValueSearch{"listContacts", "search"},
    HiddenValueSearch{"listContacts", "name"},
};

bool gives_text(const core::Json& filter, std::string_view member) {
  // A missing member, a value that is no string and an empty string all count as no search, so
  // `listContacts` with an empty `search` still lists.
  const core::Json* value = core::json_member(filter, member);
  return value != nullptr && value->is_string() && !value->get_ref<const std::string&>().empty();
}

}  // namespace

core::Status refuse_search_by_hidden_value(BooksContext& books, std::string_view method,
                                           const core::Json& args) {
  // Without an object as first argument there is no filter to check, and the emptiness test must
  // come before `args[0]`.
  if (!args.is_array() || args.empty() || !args[0].is_object()) return {};
  const bool searched = std::ranges::any_of(kHiddenValueSearches, [&](const auto& search) {
    return search.method == method && gives_text(args[0], search.member);
  });
  if (!searched) return {};
  const AiPrefs prefs = TAVORO_TRY(load_ai_prefs(books));
  if (prefs.share_names) return {};
  return std::unexpected(core::out_of_coverage(
      "Names are not shared with the assistant: find customers and suppliers with books_find or "
      "books_resolve."));
}

}  // namespace tavoro::db
