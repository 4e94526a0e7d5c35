// The selection of waiting lines for a rule run and the run's write.
#include "db/books/rules/rule_runs.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/rules/rule_application.hpp"
#include "db/books/rules/rule_list.hpp"
#include "db/books/rules/statement_line.hpp"

namespace tavoro::db {
namespace {

// The IS NULL test is needed because NULL IN (...) is never true in SQL, so lines without a
// suggestion would drop out. A source of 'user' fits neither part, which keeps the user's own
// choice out of a run.
constexpr std::string_view kWaitingLinesSql =
    "SELECT * FROM statement_lines WHERE status='new' AND (suggestion_source IS NULL OR "
    "suggestion_source IN ('rule','ai'))";
// The named lines, each by its key: their status is only a condition on them
// ("+" keeps the planner from walking every waiting line instead).
constexpr std::string_view kLinesByIdSql =
    "SELECT * FROM statement_lines WHERE id IN (SELECT value FROM json_each(?)) AND "
    "+status='new' AND (suggestion_source IS NULL OR suggestion_source IN ('rule','ai'))";
// Appended once per word, so the conditions add up to "holds every word". COALESCE matters because
// joining text with NULL gives NULL, and a line without a counterparty would then match no word at
// all.
constexpr std::string_view kLineWordSql =
    " AND (description || ' ' || COALESCE(counterparty,'')) LIKE ? ESCAPE '\\'";
constexpr std::string_view kAsciiWhiteSpace = " \t\n\v\f\r";

// The two fields grow together: each "?" added to sql needs its value pushed to params in the same
// order. As built, it selects all waiting lines and takes no parameter.
struct Selection {
  std::string sql{kWaitingLinesSql};
  std::vector<SqlValue> params;
};

// Wraps the word in "%" so it may stand anywhere, and escapes LIKE's own characters with the
// backslash kLineWordSql declares: 100%_off becomes %100\%\_off%.
std::string rule_like_pattern(std::string_view word) {
  std::string pattern = "%";
  for (const char c : word) {
    if (c == '\\' || c == '%' || c == '_') pattern.push_back('\\');
    pattern.push_back(c);
  }
  pattern.push_back('%');
  return pattern;
}

bool is_ascii_rule_text(std::string_view text) {
  // Where char is signed, bytes of non-ASCII text are negative and would pass a plain "< 0x80",
  // hence the cast.
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// " kplc \t PAYBILL " adds two conditions, with %kplc% and %PAYBILL%. Empty or blank text adds
// none, which leaves all waiting lines selected.
void add_word_conditions(Selection& selection, std::string_view text) {
  if (!is_ascii_rule_text(text)) return;
  while (!text.empty()) {
    const std::size_t start = text.find_first_not_of(kAsciiWhiteSpace);
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    // The last word has no white space after it and the search gives npos; clamping to the size
    // keeps remove_prefix below within the text.
    const std::size_t end = std::min(text.find_first_of(kAsciiWhiteSpace), text.size());
    selection.sql += kLineWordSql;
    selection.params.emplace_back(rule_like_pattern(text.substr(0, end)));
    text.remove_prefix(end);
  }
}

core::Result<Selection> selection_of(const WaitingLineFilter& filter) {
  Selection selection;
  if (const auto* by_id = std::get_if<WaitingLinesById>(&filter)) {
    selection.sql = kLinesByIdSql;
    // The ids travel as one JSON array that json_each unpacks, so a single placeholder serves a
    // list of any length. An id listed twice still yields its line once, and an unknown id yields
    // nothing.
    std::string ids = TAVORO_TRY(compact_json_text(core::Json(by_id->ids)));
    selection.params.emplace_back(std::move(ids));
  } else if (const auto* by_words = std::get_if<WaitingLinesWithWords>(&filter)) {
    add_word_conditions(selection, by_words->text);
  }
  return selection;
}

core::Result<std::vector<StoredStatementLine>> selected_lines(BooksContext& books,
                                                              const Selection& selection) {
  std::vector<StoredStatementLine> lines;
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    StoredStatementLine line = TAVORO_TRY(read_statement_line_row(row));
    lines.push_back(std::move(line));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, selection.sql, selection.params, add));
  return lines;
}

}  // namespace

core::Result<std::int64_t> apply_bank_rules(BooksContext& books, const WaitingLineFilter& filter) {
  const auto* by_id = std::get_if<WaitingLinesById>(&filter);
  if (by_id != nullptr && by_id->ids.empty()) return 0;
  // Built before the transaction opens, since it needs only the filter; a failure here starts no
  // write.
  const Selection selection = TAVORO_TRY(selection_of(filter));
  std::int64_t changed = 0;
  // Rules and lines are both read through inner, inside the transaction, so the suggestions are
  // worked out from the same state they are written to. The lines are collected in full before the
  // first update.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const std::vector<CategoryRule> rules = TAVORO_TRY(list_rules(inner));
    const std::vector<StoredStatementLine> lines = TAVORO_TRY(selected_lines(inner, selection));
    changed = TAVORO_TRY(apply_rules_to_lines(inner, lines, rules));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return changed;
}

core::Result<std::int64_t> apply_bank_rules_all(BooksContext& books) {
  return apply_bank_rules(books, AllWaitingLines{});
}

}  // namespace tavoro::db
