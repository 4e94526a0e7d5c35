// Reading suggestAccount's arguments and writing its suggestions.
#include "db/books/money/money_commands.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"

namespace tavoro::db {
namespace {

// The order must stay the same as in the word list below, since the enum value is used as an index
// into it when the word is written.
enum class MoneySuggestionSource : std::uint8_t { Rule, Ai, User };
constexpr std::array<std::string_view, 3> kMoneySuggestionSourceWords{"rule", "ai", "user"};
constexpr auto as_money_suggestion_source =
    core::as_word<MoneySuggestionSource, kMoneySuggestionSourceWords>;

}  // namespace

static core::Result<core::Json> suggest_account_command(BooksContext& books, std::string_view,
                                                        std::span<const core::Json> args) {
  const std::vector<std::string> line_ids =
      TAVORO_TRY(read_checked_text_list_arg(argument_at(args, 0)));
  const std::string account_id = TAVORO_TRY(parse_id_arg(argument_at(args, 1)));
  const MoneySuggestionSource source =
      TAVORO_TRY(core::read_checked_value<as_money_suggestion_source>(argument_at(args, 2)));
  // "rule" is a known word and reads without error, so it has to be turned away here with its own
  // message.
  if (source == MoneySuggestionSource::Rule) {
    return std::unexpected(core::invalid_input("Choose an AI or user suggestion"));
  }
  // The account check and all updates share one transaction, so the account is checked against the
  // same state the lines are written in. With an empty list the account is still checked, but
  // nothing is written.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(get_active_account(inner, account_id));
    const std::string source_word(kMoneySuggestionSourceWords[static_cast<std::size_t>(source)]);
    // The status condition leaves lines that are no longer waiting as they are: such an id, or an
    // unknown one, changes no row. A repeated id just writes the same values again.
    for (const std::string& id : line_ids) {
      TAVORO_TRY(sql_execute(inner.connection,
                             "UPDATE statement_lines SET suggested_account_id=?,"
                             "suggestion_source=? WHERE id=? AND status='new'",
                             {account_id, source_word, id}));
    }
    return {};
  }));
  return core::Json(nullptr);
}

BindingTable money_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"suggestAccount", suggest_account_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
