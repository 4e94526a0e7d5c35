// Ignoring and restoring run over many lines in one write: an id that names no
// line is passed over (a line list on screen may be older than the book), but
// any line the guards refuse rolls the whole list back.
#include "db/bank/lines/line_commands.hpp"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/arg_record.hpp"
#include "core/bank_rules.hpp"
#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "db/bank/matching/suggestions.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/device_events.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

inline constexpr std::size_t kMaxIgnoreReasonBytes = 1'000;

core::Status check_line_count(std::size_t count) {
  if (count <= core::kMaxStatementLines) return {};
  return std::unexpected(core::invalid_input(core::kTooManyStatementLines));
}

// How many of the list's first lines to answer (a screen's first page; all
// without); or, with `ids`, the lines of those ids and, with `entryId`, the
// lines posted to that entry, which a change's planning, checks and undo read
// rather than a list that grows with the inbox.
struct LinePage {
  std::optional<std::uint32_t> limit;
  std::optional<std::vector<std::string>> ids;
  std::optional<std::string> entry_id;
};

constexpr auto record_fields(core::RecordTag<LinePage>) {
  return core::fields(core::member<&LinePage::limit, core::as_int<std::uint32_t>>("limit"),
                      core::member<&LinePage::ids, core::as_text_list>("ids"),
                      core::member<&LinePage::entry_id, core::as_text>("entryId"));
}

inline constexpr std::string_view kOneLineFilter =
    "Give the lines' ids, their entry or a page, only one of them";

// The statement of the list. A narrow read finds its lines by their key and
// holds the status only as a condition on them ("+status" keeps the planner
// from walking every line of that status in date order instead).
core::Result<std::pair<std::string, std::vector<SqlValue>>> line_list_query(
    const std::optional<std::string>& status, const LinePage& page) {
  const int filters =
      int{page.ids.has_value()} + int{page.entry_id.has_value()} + int{page.limit.has_value()};
  if (filters > 1) {
    return std::unexpected(core::invalid_input(kOneLineFilter));
  }
  std::string sql = "SELECT * FROM statement_lines";
  std::vector<SqlValue> params;
  if (page.ids) {
    sql += " WHERE id IN (SELECT value FROM json_each(?))";
    std::string ids = TAVORO_TRY(compact_json_text(core::Json(*page.ids)));
    params.emplace_back(std::move(ids));
  } else if (page.entry_id) {
    sql += " WHERE entry_id=?";
    params.emplace_back(*page.entry_id);
  }
  if (status) {
    const bool narrow = !params.empty();
    sql += narrow ? " AND +status=?" : " WHERE status=?";
    params.emplace_back(*status);
  }
  sql += " ORDER BY date,rowid";
  return std::pair{std::move(sql), std::move(params)};
}

core::Result<std::vector<std::string>> read_line_ids(const core::Json& argument) {
  return core::read_checked_value<core::as_list<core::as_identifier>>(argument);
}

// The line, or none for an id that names no line; any other failure stands.
core::Result<std::optional<StoredStatementLine>> find_line(BooksContext& books,
                                                           const std::string& id) {
  core::Result<StoredStatementLine> line = get_statement_line(books, id);
  if (line) return std::move(*line);
  if (line.error().code == "INVALID_INPUT" && line.error().message == kStatementLineNotFound) {
    return std::nullopt;
  }
  return std::unexpected(std::move(line).error());
}

// A waiting line that an entry of the books already records (an invoice's payment,
// money recorded by hand) is that entry's: posting the guessed category as well
// would count the money twice, so the line is offered as the match instead. The
// user's own pick stands.
core::Status offer_recorded_entries(BooksContext& books, core::Json& lines,
                                    std::optional<std::span<const std::string>> only) {
  const std::vector<EntryMatch> matches = TAVORO_TRY(statement_line_candidates(books, only));
  std::map<std::string_view, const EntryMatch*> by_line;
  for (const EntryMatch& match : matches) by_line.emplace(match.line_id, &match);
  for (core::Json& line : lines) {
    line["recordedEntryId"] = nullptr;
    const auto found = by_line.find(line["id"].get_ref<const std::string&>());
    if (found == by_line.end()) continue;
    line["recordedEntryId"] = found->second->entry_id;
    const core::Json& source = line["suggestionSource"];
    if (source.is_string() && source.get_ref<const std::string&>() != "user") {
      line["suggestedAccountId"] = nullptr;
      line["suggestionSource"] = nullptr;
      line["suggestedTaxClass"] = nullptr;
    }
  }
  return {};
}

core::Result<core::Json> list_statement_lines_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const std::optional<std::string> word = TAVORO_TRY(parse_optional_text_arg(argument_at(args, 0)));
  std::optional<StatementLineStatus> status;
  if (word) {
    status = core::parse_enum_word<StatementLineStatus>(kStatementLineStatusWords, *word);
    if (!status) return std::unexpected(core::fields_error());
  }
  const core::Json& paging = argument_at(args, 1);
  LinePage page;
  if (!paging.is_null()) page = TAVORO_TRY(core::read_checked_record<LinePage>(paging));
  const auto [sql, params] = TAVORO_TRY(line_list_query(word, page));
  core::Json reply = core::Json::array();
  std::vector<std::string> waiting;
  const RowHandler collect = [&reply, &page, &waiting](RowMap&& row) -> core::Result<RowFlow> {
    if (page.limit && reply.size() >= *page.limit) return RowFlow::Stop;
    const StoredStatementLine line = TAVORO_TRY(read_statement_line_row(row));
    if (line.status == StatementLineStatus::New) waiting.push_back(line.id);
    reply.push_back(statement_line_json(line));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, sql, params, collect));
  if (waiting.empty()) return reply;
  // A narrow read offers the entries recording its own waiting lines only.
  const bool narrow = page.ids || page.entry_id;
  TAVORO_TRY(offer_recorded_entries(
      books, reply, narrow ? std::optional<std::span<const std::string>>(waiting) : std::nullopt));
  return reply;
}

core::Result<core::Json> ignore_statement_lines_command(BooksContext& books, std::string_view,
                                                        std::span<const core::Json> args) {
  const std::vector<std::string> ids = TAVORO_TRY(read_line_ids(argument_at(args, 0)));
  const std::optional<std::string> given =
      TAVORO_TRY(parse_optional_text_arg(argument_at(args, 1)));
  TAVORO_TRY(check_line_count(ids.size()));
  std::optional<std::string> reason;
  if (given) {
    const std::string_view trimmed = trim_white_space(*given);
    if (!trimmed.empty()) reason = std::string(trimmed);
  }
  if (reason) TAVORO_TRY(core::check_text_length(reason->size(), kMaxIgnoreReasonBytes));
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    for (const std::string& id : ids) {
      const std::optional<StoredStatementLine> line = TAVORO_TRY(find_line(inner, id));
      if (!line) continue;
      // An ignored line stays out of the books, so only a signed-off match
      // holds it; setting aside a waiting line also meets the lock date.
      if (line->status == StatementLineStatus::Ignored) {
        TAVORO_TRY(check_signed_off_match(inner, line->money_account_id, line->date));
      } else {
        TAVORO_TRY(check_posting_allowed(inner, line->money_account_id, line->date));
      }
      TAVORO_TRY(sql_execute(inner.connection,
                             "UPDATE statement_lines SET status='ignored',ignore_reason="
                             "COALESCE(?,ignore_reason) WHERE id=? AND status IN ('new','ignored')",
                             {sql_optional_text(reason), id}));
      core::Json detail = core::Json::object();
      detail["lineId"] = id;
      detail["reason"] = optional_text_json(reason);
      TAVORO_TRY(append_recon_event(inner, "ignore", detail));
    }
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return core::Json(nullptr);
}

core::Result<core::Json> restore_statement_lines_command(BooksContext& books, std::string_view,
                                                         std::span<const core::Json> args) {
  const std::vector<std::string> ids = TAVORO_TRY(read_line_ids(argument_at(args, 0)));
  TAVORO_TRY(check_line_count(ids.size()));
  std::int64_t restored = 0;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    for (const std::string& id : ids) {
      const std::optional<StoredStatementLine> line = TAVORO_TRY(find_line(inner, id));
      if (!line) continue;
      TAVORO_TRY(check_posting_allowed(inner, line->money_account_id, line->date));
      const std::int64_t changed = TAVORO_TRY(
          sql_execute(inner.connection,
                      "UPDATE statement_lines SET status='new',ignore_reason=NULL WHERE id=? AND "
                      "status='ignored'",
                      {id}));
      restored += changed;
      core::Json detail = core::Json::object();
      detail["lineId"] = id;
      TAVORO_TRY(append_recon_event(inner, "restore", detail));
    }
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return core::Json(restored);
}

}  // namespace

core::Json statement_line_json(const StoredStatementLine& line) {
  core::Json out = core::Json::object();
  out["statementId"] = line.statement_id;
  out["date"] = line.date;
  out["description"] = line.description;
  out["amount"] = line.amount;
  out["balance"] = line.balance ? core::Json(*line.balance) : core::Json(nullptr);
  out["reference"] = optional_text_json(line.reference);
  out["counterparty"] = optional_text_json(line.counterparty);
  out["source"] = line.importer;
  out["id"] = line.id;
  out["moneyAccountId"] = line.money_account_id;
  out["status"] = kStatementLineStatusWords[static_cast<std::size_t>(line.status)];
  out["suggestedAccountId"] = optional_text_json(line.suggested_account_id);
  out["suggestionSource"] =
      line.suggestion_source
          ? core::Json(kSuggestionSourceWords[static_cast<std::size_t>(*line.suggestion_source)])
          : core::Json(nullptr);
  out["suggestedTaxClass"] = line.suggested_tax_class
                                 ? core::Json(core::tax_class_word(*line.suggested_tax_class))
                                 : core::Json(nullptr);
  out["entryId"] = optional_text_json(line.entry_id);
  return out;
}

BindingTable statement_line_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"listStatementLines", list_statement_lines_command},
      {"ignoreStatementLines", ignore_statement_lines_command},
      {"restoreStatementLines", restore_statement_lines_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
