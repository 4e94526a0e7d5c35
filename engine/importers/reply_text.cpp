// A cash book and a reader's result written as their reply's text, member for
// member as the trees of to_json, which are read back from this text: a file's
// million rows or lines as trees cost more to build, write and free than the
// readings themselves.
#include <nlohmann/json.hpp>

#include "core/compact_json.hpp"
#include "importers/cash_book.hpp"
#include "importers/importers.hpp"

namespace tavoro::importers {
namespace {

// The text a row or line takes, about, to reserve the reply once.
constexpr std::size_t kItemTextBytes = 150;

// Writes a value only, so the caller must have written its key first. A missing value becomes null
// while a zero is written as 0, which keeps a balance of nothing apart from a balance the file did
// not give.
void optional_integer(core::CompactJsonWriter& out, const std::optional<std::int64_t>& value) {
  if (value) {
    out.integer(*value);
  } else {
    out.null();
  }
}

// The members a cash book's row and a statement's line share, in their order.
template <typename Item>
void money_members(core::CompactJsonWriter& out, const Item& item, std::int64_t amount) {
  out.key("date");
  out.string(item.date);
  out.key("description");
  out.string(item.description);
  // The amount comes as an argument and not from the item because cash_book_lines_text may turn
  // its sign; the other callers pass the item's own.
  out.key("amount");
  out.integer(amount);
  out.key("balance");
  optional_integer(out, item.balance);
  out.key("reference");
  out.optional_string(item.reference);
  out.key("counterparty");
  out.optional_string(item.counterparty);
}

// Writes into an object the caller has already begun and will end, so the full book and its
// summary report these members alike. It must be called between members, never inside an array
// still open.
void book_members(core::CompactJsonWriter& out, const CashBook& book) {
  out.key("skipped");
  out.begin_array();
  for (const SkippedRow& row : book.skipped) {
    out.begin_object();
    out.key("row");
    out.integer(static_cast<std::int64_t>(row.row));
    out.key("tab");
    out.string(row.tab);
    out.key("reason");
    out.string(skip_reason_name(row.reason));
    // A zero stands for no last row, and the member is then left out instead of being written as
    // 0.
    if (row.last != 0) {
      out.key("last");
      out.integer(static_cast<std::int64_t>(row.last));
    }
    out.end_object();
  }
  out.end_array();
  out.key("signFromCategory");
  out.boolean(book.sign_from_category);
  out.key("opening");
  optional_integer(out, book.opening);
  out.key("otherLayout");
  out.begin_array();
  for (const std::string& name : book.other_layout) out.string(name);
  out.end_array();
  // Written only when true, so a reply without this member means the flag is not set.
  if (book.sides_against_balance) {
    out.key("sidesAgainstBalance");
    out.boolean(true);
  }
}

}  // namespace

// Rows go out in the book's own order with their amounts as stored, even when the signs are to
// come from the categories; cash_book_lines_text is what applies those.
core::WrittenJson cash_book_text(const CashBook& book) {
  core::CompactJsonWriter out;
  out.reserve(book.rows.size() * kItemTextBytes + 256);
  out.begin_object();
  out.key("rows");
  out.begin_array();
  for (const CashBookRow& row : book.rows) {
    out.begin_object();
    money_members(out, row, row.amount);
    out.key("category");
    out.optional_string(row.category);
    out.key("tab");
    out.string(row.tab);
    out.end_object();
  }
  out.end_array();
  book_members(out, book);
  out.end_object();
  return std::move(out).finish();
}

// The book without its rows: their count, date range and groups, with the skipped rows still
// listed in full. `held` is passed through to the reply unchanged.
Result<core::WrittenJson> cash_book_summary_text(const CashBook& book, std::uint32_t held) {
  // Grouping can fail, so it comes before any text is written and its error is returned in place
  // of a reply.
  const std::vector<CashBookGroup> groups = TAVORO_TRY(cash_book_groups(book));
  const CashBookRow* first = nullptr;
  const CashBookRow* last = nullptr;
  bool has_category = false;
  for (const CashBookRow& row : book.rows) {
    if (row.category) has_category = true;
    // The rows need not be in date order. Dates are compared as text, which is also calendar order
    // for "YYYY-MM-DD": "2026-02-28" sorts before "2026-03-01".
    if (first == nullptr || row.date < first->date) first = &row;
    if (last == nullptr || row.date > last->date) last = &row;
  }
  core::CompactJsonWriter out;
  out.reserve(book.skipped.size() * 48 + groups.size() * 96 + 256);
  out.begin_object();
  out.key("held");
  out.integer(held);
  out.key("count");
  out.integer(static_cast<std::int64_t>(book.rows.size()));
  out.key("range");
  // Both pointers are set by the first row, so testing one is enough: a book without rows has a
  // null range, and a book of one row has the same date at both ends.
  if (first == nullptr) {
    out.null();
  } else {
    out.begin_object();
    out.key("from");
    out.string(first->date);
    out.key("to");
    out.string(last->date);
    out.end_object();
  }
  out.key("hasCategory");
  out.boolean(has_category);
  out.key("groups");
  out.begin_array();
  for (const CashBookGroup& group : groups) {
    out.begin_object();
    out.key("key");
    out.string(group.key);
    out.key("name");
    out.string(group.name);
    out.key("count");
    out.integer(static_cast<std::int64_t>(group.count));
    out.key("moneyIn");
    out.integer(group.money_in);
    out.key("moneyOut");
    out.integer(group.money_out);
    out.key("total");
    out.integer(group.total);
    out.end_object();
  }
  out.end_array();
  book_members(out, book);
  out.end_object();
  return std::move(out).finish();
}

// The book's rows as statement lines, in a bare array with no object around it. Each row finds its
// plan by its category key, and the plan gives the account and, in a book signed by category, the
// sign.
core::WrittenJson cash_book_lines_text(const CashBook& book, const CashBookPlans& plans) {
  static const CashBookGroupPlan kToReview;
  CategoryKeys keys;
  core::CompactJsonWriter out;
  out.reserve(book.rows.size() * kItemTextBytes + 2);
  out.begin_array();
  for (const CashBookRow& row : book.rows) {
    const auto found = plans.find(keys.of(row));
    // A row whose key has no plan is still written, with the values of a default plan. That plan
    // is static so the reference can bind to it or to the map's entry without copying either.
    const CashBookGroupPlan& plan = found == plans.end() ? kToReview : found->second;
    // Read without their signs, the amounts of a book signed by category are never
    // the least an amount can be, whose size has no sign to take.
    const std::int64_t size = row.amount < 0 ? -row.amount : row.amount;
    out.begin_object();
    // In a book signed by category the stored sign is dropped: -500 becomes 500 under a plan of
    // money in and stays -500 under any other. In other books the amount passes unchanged,
    // whatever the plan says.
    money_members(out, row, !book.sign_from_category ? row.amount : plan.money_in ? size : -size);
    out.key("source");
    out.string(kGenericTableSource);
    out.key("categoryAccountId");
    out.optional_string(plan.account);
    out.end_object();
  }
  out.end_array();
  return std::move(out).finish();
}

core::WrittenJson reader_result_text(const ReaderResult& result) {
  core::CompactJsonWriter out;
  out.reserve(result.lines.size() * kItemTextBytes + 256);
  out.begin_object();
  out.key("lines");
  out.begin_array();
  for (const Line& line : result.lines) {
    out.begin_object();
    money_members(out, line, line.amount);
    out.key("source");
    out.string(line.source);
    out.end_object();
  }
  out.end_array();
  out.key("issues");
  out.begin_array();
  for (const Issue& issue : result.issues) {
    out.begin_object();
    out.key("row");
    out.integer(static_cast<std::int64_t>(issue.row));
    out.key("message");
    out.string(issue.message);
    out.key("raw");
    out.string(issue.raw);
    out.end_object();
  }
  out.end_array();
  // Unlike a line's balance or reference, a missing value here leaves out the whole member, key
  // included, instead of writing null.
  const auto text = [&out](const char* name, const std::optional<std::string>& value) {
    if (!value) return;
    out.key(name);
    out.string(*value);
  };
  const auto integer = [&out](const char* name, const std::optional<std::int64_t>& value) {
    if (!value) return;
    out.key(name);
    out.integer(*value);
  };
  text("detected", result.detected);
  text("periodStart", result.period_start);
  text("periodEnd", result.period_end);
  integer("openingBalance", result.opening_balance);
  integer("closingBalance", result.closing_balance);
  if (result.account) {
    out.key("account");
    out.begin_object();
    out.key("kind");
    out.string(result.account->kind);
    out.key("number");
    out.string(result.account->number);
    out.key("currency");
    out.string(result.account->currency);
    out.end_object();
  }
  // Whether the order was settled is told only beside the order itself; a result without one says
  // nothing of either.
  if (result.date_order) {
    out.key("dateOrder");
    out.string(date_order_name(*result.date_order));
    out.key("dateOrderSettled");
    out.boolean(result.date_order_settled);
  }
  // The sign is named only while it is unsettled. A settled one leaves out both members, so their
  // absence must be read as settled, not as unknown.
  if (!result.amount_sign_settled) {
    out.key("amountSignSettled");
    out.boolean(false);
    out.key("amountSign");
    out.string(amount_sign_name(result.amount_sign));
  }
  if (result.balance_owed) {
    out.key("balanceOwed");
    out.boolean(true);
  }
  // Written only when false, as with the amount's sign above.
  if (!result.line_date_settled) {
    out.key("lineDateSettled");
    out.boolean(false);
  }
  if (!result.balance_rows_asked.empty()) {
    out.key("balanceRowsAsked");
    out.begin_array();
    for (const std::size_t row : result.balance_rows_asked)
      out.integer(static_cast<std::int64_t>(row));
    out.end_array();
  }
  out.end_object();
  return std::move(out).finish();
}

// The tree is parsed from the written text, so a member added to or renamed in cash_book_text
// changes here too, with no second list to keep in step.
core::Json to_json(const CashBook& book) {
  return core::parse_json(cash_book_text(book).text);
}

core::Json to_json(const ReaderResult& result) {
  return core::parse_json(reader_result_text(result).text);
}

}  // namespace tavoro::importers
