#include "db/bank/unmatch/unmatch_commands.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/bank/matching/match_groups.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/books/money/recategorize.hpp"
#include "db/books/rules/statement_line.hpp"
#include "db/purchases/money/recategorize_bill.hpp"
#include "db/purchases_links/purchases_links.hpp"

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

class BankRematcher final : public GroupRematcher {
 public:
  core::Result<std::string> match_again(BooksContext& books,
                                        const RematchGroup& group) const override {
    CreateMatchGroup input;
    input.adjustment_account_id = group.adjustment_account_id;
    input.note = group.note;
    for (const RematchAllocation& item : group.items) {
      input.items.push_back(
          MatchAllocation{item.statement_line_id, item.entry_id, item.line_no, item.amount});
    }
    return create_match_group(books, input);
  }
};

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

core::Result<core::Json> recategorize_command(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const RecategorizeInput input =
      TAVORO_TRY(core::read_checked_record<RecategorizeInput>(argument_at(args, 0)));
  static const BankRematcher rematcher;
  std::optional<JournalEntry> replacement;
  // A purchase's entry is rewritten through its bill; the ownership is read
  // inside the write so that it cannot change before the rewrite.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const bool purchase = TAVORO_TRY(entry_of_purchase_document(inner, input.entry_id));
    if (purchase) {
      replacement = TAVORO_TRY(recategorize_money_purchase(inner, input));
    } else {
      replacement = TAVORO_TRY(recategorize(inner, input, rematcher));
    }
    return {};
  }));
  return serialize_entry(*replacement);
}

}  // namespace

BindingTable unmatch_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"unmatchStatementLine", unmatch_statement_line_command},
      {"unmatchBookLine", unmatch_book_line_command},
      {"recategorize", recategorize_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
