#include "db/bank/unmatch/unmatch_commands.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/result.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/books/rules/statement_line.hpp"

namespace tavoro::db {

core::Status unmatch_statement_line(BooksContext& books, std::string_view line_id,
                                    const std::optional<std::string>& reason,
                                    bool keep_difference) {
  return write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(get_statement_line(inner, line_id));
    return release_statement_line(inner, journal_match_release(), line_id, reason, keep_difference);
  });
}

core::Status unmatch_book_line(BooksContext& books, std::string_view entry_id,
                               std::uint32_t line_no, const std::optional<std::string>& reason,
                               bool keep_difference) {
  return write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const std::vector<std::string> groups =
        TAVORO_TRY(confirmed_groups_of_book_line(inner, entry_id, line_no));
    if (groups.empty()) {
      return std::unexpected(core::invalid_input("This journal line is not matched"));
    }
    const core::Json detail = {{"entryId", entry_id}, {"lineNo", line_no}};
    for (const std::string& group_id : groups) {
      TAVORO_TRY(
          unmatch_group(inner, journal_match_release(), group_id, detail, reason, keep_difference));
    }
    return {};
  });
}

namespace {

// An absent or null flag is false; anything but a boolean is refused.
core::Result<bool> read_keep_flag(const core::Json& argument) {
  if (argument.is_null()) return false;
  if (!argument.is_boolean()) return std::unexpected(core::fields_error());
  return argument.get<bool>();
}

core::Result<core::Json> unmatch_statement_line_command(BooksContext& books, std::string_view,
                                                        std::span<const core::Json> args) {
  const std::string line_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::optional<std::string> reason =
      TAVORO_TRY(parse_optional_text_arg(argument_at(args, 1)));
  const bool keep = TAVORO_TRY(read_keep_flag(argument_at(args, 2)));
  TAVORO_TRY(unmatch_statement_line(books, line_id, reason, keep));
  return core::Json(nullptr);
}

core::Result<core::Json> unmatch_book_line_command(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const std::string entry_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::uint32_t line_no = TAVORO_TRY(read_checked_count_arg(argument_at(args, 1)));
  const std::optional<std::string> reason =
      TAVORO_TRY(parse_optional_text_arg(argument_at(args, 2)));
  const bool keep = TAVORO_TRY(read_keep_flag(argument_at(args, 3)));
  TAVORO_TRY(unmatch_book_line(books, entry_id, line_no, reason, keep));
  return core::Json(nullptr);
}

}  // namespace

BindingTable unmatch_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"unmatchStatementLine", unmatch_statement_line_command},
      {"unmatchBookLine", unmatch_book_line_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
