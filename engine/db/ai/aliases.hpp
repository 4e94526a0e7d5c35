// The names under which each person's customers, suppliers and employees are
// shown to the assistant (ai_aliases). Aliases are per person, and one stored is
// never changed: saving another for the same record keeps the first.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct AiAlias {
  std::string kind;
  std::string real_id;
  std::string alias;

  bool operator==(const AiAlias&) const = default;
};

constexpr auto record_fields(core::RecordTag<AiAlias>) {
  return core::list_fields(core::member<&AiAlias::kind, core::as_text>("kind"),
                           core::member<&AiAlias::real_id, core::as_text>("realId"),
                           core::member<&AiAlias::alias, core::as_text>("alias"));
}

inline constexpr std::size_t kAiAliasSaveLimit = 10'000;

// "Contact ", "Employee " or "Record " and the first ten hexadecimal digits of
// SHA-256 over "<user>:<kind>:<record id>": the alias a record gets when the
// person has stored none.
std::string generated_alias(std::string_view user, std::string_view kind,
                            std::string_view record_id);

// The name as given when the person shares names with the assistant; else the
// stored alias of the record, or a new one made and stored now ("Contact ",
// "Employee " or "Record " and ten hexadecimal digits, the same every time for
// the same person, kind and record).
core::Result<std::string> alias_for_record(BooksContext& books, std::string_view kind,
                                           std::string_view record_id, std::string_view name);

// Stores the entries in one write and answers the person's whole list. Checked
// before anything is written: at most 10,000 entries (TOO_LARGE), each kind,
// record id and alias within 64, 256 and 100 bytes and not blank. An alias the
// person already gave another record of that kind fails the whole save.
core::Result<std::vector<AiAlias>> save_ai_aliases(BooksContext& books,
                                                   std::span<const AiAlias> entries);

// The acting person's aliases, by kind and then alias.
core::Result<std::vector<AiAlias>> list_ai_aliases(BooksContext& books);

}  // namespace tavoro::db
