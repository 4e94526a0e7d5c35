// A fetch refreshes only KRA's side of a row; the books' side (match, answer,
// KRA state) moves through its own methods, and an answer once given stays.
#include "db/tax/kra_purchases/kra_purchase_commands.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/enum_words.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/purchases/money/money_purchase.hpp"
#include "db/stock/stock.hpp"
#include "db/tax/kra_purchases/kra_purchase_lines.hpp"
#include "db/tax_links/purchase_answer_claim.hpp"
#include "db/tax_links/purchase_answer_hold.hpp"

namespace tavoro::db {
namespace {

// One entry of the list that set_matches_command applies. A missing entry_id clears the match, and
// by decides whether a choice made by the user may be overwritten.
struct PurchaseMatch {
  std::string id;
  std::optional<std::string> entry_id;
  PurchaseMatchBy by = PurchaseMatchBy::Auto;

  bool operator==(const PurchaseMatch&) const = default;
};

// The JSON names here are the ones the caller sends; core::as_record<PurchaseMatch> in
// set_matches_command depends on this table, so a renamed key breaks callers.
constexpr auto record_fields(core::RecordTag<PurchaseMatch>) {
  using R = PurchaseMatch;
  return core::fields(core::member<&R::id, core::as_text>("id"),
                      core::member<&R::entry_id, core::as_text>("entryId"),
                      core::member<&R::by, as_match_by>("by"));
}

// Both limits count bytes, not characters.
constexpr std::size_t kMostFetchedAtBytes = 64;
constexpr std::size_t kMostKraTextBytes = 4'096;

// Runs before anything of the row is written. Absent optional texts pass, and the first text over
// its limit ends the check with its error.
core::Status check_saved_texts(const EtimsPurchaseRow& row) {
  TAVORO_TRY(core::check_identifier(row.id));
  TAVORO_TRY(check_text_limit(row.fetched_at, kMostFetchedAtBytes));
  for (const auto* text : {&row.supplier_name, &row.supplier_pin, &row.invoice_number}) {
    // The loop holds pointers to optionals, so one star reaches the optional, which may be empty,
    // and two reach the string.
    if (*text) TAVORO_TRY(check_text_limit(**text, kMostKraTextBytes));
  }
  return {};
}

// Inserts a new purchase or refreshes a known one. The stored fetched_at is the caller's now;
// row.fetched_at is checked for length but not written.
core::Status save_etims_purchase(BooksContext& books, const EtimsPurchaseRow& row,
                                 const std::string& now) {
  TAVORO_TRY(check_saved_texts(row));
  std::optional<std::string> raw;
  // A null record stays an empty optional and is bound as NULL, not as the JSON text "null". The
  // COALESCE below depends on that to see that no record came.
  if (!row.raw.value().is_null()) raw = TAVORO_TRY(compact_json_text(row.raw.value()));
  std::optional<std::string> pin;
  // The PIN is stored in normalized form; if the normalizer yields none, the column becomes NULL.
  if (row.supplier_pin) pin = normalized_supplier_tax_id(*row.supplier_pin);
  // An absent amount becomes NULL while a real zero stays 0, so an unknown tax can still be told
  // from no tax.
  const auto amount = [](const std::optional<core::Amount>& value) -> SqlValue {
    if (!value) return std::monostate{};
    return std::int64_t{*value};
  };
  // On a known id only the listed columns change; matched_entry_id, matched_by, decision,
  // decided_at and kra_state are left out so that a refetch can't undo them. A new column on the
  // books' side must stay out of this list too. raw_json alone keeps its old value when the new
  // one is NULL; a supplier name that is now absent does overwrite the old one.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO etims_purchases(id,supplier_name,supplier_pin,invoice_number,date,total,tax,"
      "raw_json,fetched_at) VALUES(?,?,?,?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET "
      "supplier_name=excluded.supplier_name,supplier_pin=excluded.supplier_pin,"
      "invoice_number=excluded.invoice_number,date=excluded.date,total=excluded.total,"
      "tax=excluded.tax,raw_json=COALESCE(excluded.raw_json,etims_purchases.raw_json),"
      "fetched_at=excluded.fetched_at",
      {row.id, sql_optional_text(trim_optional_text(row.supplier_name)), sql_optional_text(pin),
       sql_optional_text(trim_optional_text(row.invoice_number)), sql_optional_text(row.date),
       amount(row.total), amount(row.tax), sql_optional_text(raw), now}));
  return {};
}

// Rows are collected first and turned into replies after the query has ended, because
// etims_purchase_reply works on the same books. One row that fails to read or to reply fails the
// whole list.
core::Result<core::Json> list_purchases_command(BooksContext& books, std::string_view,
                                                std::span<const core::Json>) {
  std::vector<EtimsPurchaseRow> read;
  const auto add = [&read](RowMap&& row) -> core::Result<RowFlow> {
    EtimsPurchaseRow one = TAVORO_TRY(read_etims_purchase_row(row));
    read.push_back(std::move(one));
    return RowFlow::Continue;
  };
  // The id breaks ties between purchases of one date, so the order is the same on every call.
  TAVORO_TRY(query_each_row(books.connection, "SELECT * FROM etims_purchases ORDER BY date DESC,id",
                            {}, add));
  core::Json rows = core::Json::array();
  for (const EtimsPurchaseRow& row : read) {
    core::Json reply = TAVORO_TRY(etims_purchase_reply(books, row));
    rows.push_back(std::move(reply));
  }
  return rows;
}

core::Result<core::Json> save_purchases_command(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  // The size is checked before the entries are read, so an oversized list costs no parsing: 10,000
  // entries pass, 10,001 are refused. An argument that is not an array is left to the reader
  // below.
  if (argument.is_array() && argument.size() > kMostPurchasesPerSave) {
    return std::unexpected(core::invalid_input("Save at most 10,000 purchases at once"));
  }
  const std::vector<EtimsPurchaseRow> rows = TAVORO_TRY(
      core::read_checked_value<core::as_list<core::as_record<EtimsPurchaseRow>>>(argument));
  const WriteBody body = [&rows](BooksContext& inner) -> core::Status {
    // The clock is read once, so every row of one save carries the same fetched_at.
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    // Rows are saved in list order, so if an id comes twice the later entry wins, except that a
    // null raw keeps the earlier record. The first failure ends the loop and becomes the result of
    // the body.
    for (const EtimsPurchaseRow& row : rows) TAVORO_TRY(save_etims_purchase(inner, row, now));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return core::Json(nullptr);
}

// Applies matches in list order. A purchase id that matches no row changes nothing and raises no
// error, since the count of changed rows is not looked at.
core::Result<core::Json> set_matches_command(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const std::vector<PurchaseMatch> matches =
      TAVORO_TRY(core::read_checked_value<core::as_list<core::as_record<PurchaseMatch>>>(
          argument_at(args, 0)));
  const WriteBody body = [&matches](BooksContext& inner) -> core::Status {
    for (const PurchaseMatch& match : matches) {
      const std::string by(core::enum_word(kPurchaseMatchByWords, match.by));
      // Clearing by an automatic run leaves no mark, so a later run may match again.
      const bool automatic_clear = !match.entry_id && match.by == PurchaseMatchBy::Auto;
      // The word is bound twice: as the mark to store and as the guard in WHERE. A 'user' match
      // writes over anything; an 'auto' match writes only where the mark is NULL or 'auto'. So
      // when the user clears a match, the row keeps a NULL entry with the mark 'user', and later
      // automatic runs pass it by. The literals must stay the same as the words in
      // kPurchaseMatchByWords.
      TAVORO_TRY(sql_execute(inner.connection,
                             "UPDATE etims_purchases SET matched_entry_id=?,matched_by=? WHERE "
                             "id=? AND (?='user' OR matched_by IS NULL OR matched_by='auto')",
                             {sql_optional_text(match.entry_id),
                              automatic_clear ? SqlValue() : SqlValue(by), match.id, by}));
    }
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return core::Json(nullptr);
}

// Handles rejection only: Accepted is turned away before the transaction, and the update below can
// write no decision but 'rejected'.
core::Result<core::Json> decide_purchase_command(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const PurchaseDecision decision =
      TAVORO_TRY(core::read_checked_value<as_purchase_decision>(argument_at(args, 1)));
  if (decision == PurchaseDecision::Accepted) {
    return std::unexpected(
        core::invalid_input("Accept the invoice from its lines, so your books get it"));
  }
  EtimsPurchaseRow decided;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const EtimsPurchaseRow row = TAVORO_TRY(get_etims_purchase(inner, id));
    // Checked before the claim, so a purchase that already has an answer is not claimed again.
    if (row.decision) return std::unexpected(core::invalid_input(kAlreadyAnswered));
    // The claim must come before the update: the state it returns is handed to
    // state_kra_purchase_answer once the row has changed.
    core::Json before = TAVORO_TRY(claim_kra_purchase_answer(inner, id, kKraPurchaseRejectAction));
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    // The condition on decision repeats the check above inside the statement itself, so an
    // existing answer is never overwritten; a count other than 1 is reported as already answered.
    const std::int64_t changed = TAVORO_TRY(sql_execute(
        inner.connection,
        "UPDATE etims_purchases SET decision='rejected',decided_at=?,kra_state='pending' "
        "WHERE id=? AND decision IS NULL",
        {now, id}));
    if (changed != 1) return std::unexpected(core::invalid_input(kAlreadyAnswered));
    TAVORO_TRY(state_kra_purchase_answer(inner, id, kKraPurchaseRejectAction, std::move(before)));
    // Read again so that the reply carries the new decision, its time and the 'pending' state.
    decided = TAVORO_TRY(get_etims_purchase(inner, id));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return etims_purchase_reply(books, decided);
}

// Moves kra_state to 'sent' once an answer exists, whether accepted or rejected. A second call
// writes the same value again, so a repeated report does no harm.
core::Result<core::Json> purchase_sent_command(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  EtimsPurchaseRow sent;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const EtimsPurchaseRow row = TAVORO_TRY(get_etims_purchase(inner, id));
    if (!row.decision) {
      return std::unexpected(core::invalid_input("Accept or reject the invoice first"));
    }
    TAVORO_TRY(sql_execute(inner.connection,
                           "UPDATE etims_purchases SET kra_state='sent' WHERE id=?", {id}));
    sent = TAVORO_TRY(get_etims_purchase(inner, id));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return etims_purchase_reply(books, sent);
}

// An answer held by a device gone for good is told from this one, and one this
// device gave so long ago that another may have taken it over is claimed again
// before it is told: the claim makes this device the teller once the space
// takes it. It changes no answer, so nothing is undone when it loses.
core::Result<core::Json> take_over_purchase_command(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  EtimsPurchaseRow row;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // No column of the purchase changes here, so this one read also serves for the reply.
    row = TAVORO_TRY(get_etims_purchase(inner, id));
    // Two groups of holds are refused: None and Waiting, where this device is already the teller,
    // and Elsewhere, where another device still is. What is left goes on to the claim, so a new
    // KraAnswerHold value would be claimed unless it is refused here.
    const KraAnswerHold hold = TAVORO_TRY(kra_answer_hold(inner, id));
    if (hold == KraAnswerHold::None || hold == KraAnswerHold::Waiting) {
      return std::unexpected(core::invalid_input("KRA is told this answer from this device"));
    }
    if (hold == KraAnswerHold::Elsewhere) {
      return std::unexpected(core::invalid_input(
          "The device that gave this answer was seen in the last 14 days and tells KRA"));
    }
    const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::EtimsPurchase, id));
    TAVORO_TRY(claim_documents(inner, {key}, "etims.purchase_take_over", {{"purchaseId", id}}));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return etims_purchase_reply(books, row);
}

// What the books suggest a line is: what they remember of this supplier's
// line (an archived item forgotten), else the stock item of the line's name.
core::Result<core::Json> line_view(BooksContext& books, std::size_t index,
                                   const KraPurchaseLine& line, const KraLineAmounts& amounts,
                                   const std::string& supplier) {
  std::optional<std::string> item_id;
  bool remembered = false;
  // The lookup needs the keys exactly as kra_supplier_key and kra_line_code build them; a change
  // to either would leave stored memories unfound.
  const std::optional<RowMap> memory = TAVORO_TRY(query_first_row(
      books.connection, "SELECT item_id FROM supplier_items WHERE supplier=? AND code=?",
      {supplier, kra_line_code(line)}));
  // A memory row with a NULL item_id is an answer too: this line is not stock. It stays
  // remembered, and the search by name is skipped.
  if (memory) {
    item_id = TAVORO_TRY(row_text(*memory, "item_id"));
    remembered = true;
    if (item_id) remembered = TAVORO_TRY(stock_item_unarchived(books, *item_id));
  }
  if (!remembered) {
    // This assignment also drops the id of an archived item, even when the search by name finds
    // nothing.
    item_id = TAVORO_TRY(stock_item_id_by_key(books, kra_words_key(line.name)));
    if (item_id) TAVORO_TRY(core::check_identifier(*item_id));
  }
  core::Json view = core::Json::object();
  view["index"] = index;
  view["name"] = line.name;
  view["itemCode"] = line.item_code ? core::Json(*line.item_code) : core::Json(nullptr);
  view["quantity"] = line.quantity;
  view["total"] = line.total;
  view["taxClass"] = core::tax_class_word(line.tax_class);
  view["rateBps"] = amounts.rate_bps;
  view["vat"] = amounts.vat;
  view["itemId"] = item_id ? core::Json(*item_id) : core::Json(nullptr);
  // True only for a remembered line without an item. A line that nobody has answered also has a
  // null itemId, but remembered is false there.
  view["notStock"] = remembered && !item_id;
  view["remembered"] = remembered;
  return view;
}

// Reads without writing. VAT is worked out over all lines before any view is built, because the
// invoice's tax may shift the VAT of one line. One unreadable line fails the whole reply.
core::Result<core::Json> purchase_lines_command(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const EtimsPurchaseRow row = TAVORO_TRY(get_etims_purchase(books, id));
  const std::vector<KraPurchaseLine> lines = TAVORO_TRY(read_kra_purchase_lines(row));
  const std::vector<core::Amount> vat = TAVORO_TRY(apportion_kra_purchase_vat(row.tax, lines));
  const std::vector<KraLineAmounts> amounts = TAVORO_TRY(purchase_line_amounts(lines, vat));
  const std::string supplier = TAVORO_TRY(kra_supplier_key(row));
  core::Json views = core::Json::array();
  // lines, vat and amounts hold one entry per line in the same order, which is what makes
  // amounts[i] valid here.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    core::Json view = TAVORO_TRY(line_view(books, i, lines[i], amounts[i], supplier));
    views.push_back(std::move(view));
  }
  return views;
}

}  // namespace

// The handlers sit in an unnamed namespace, so this table is the only way to reach them from
// outside. The array is static and outlives the call.
BindingTable kra_purchase_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"etimsPurchases", list_purchases_command},
      {"etimsSavePurchases", save_purchases_command},
      {"etimsSetMatches", set_matches_command},
      {"etimsDecidePurchase", decide_purchase_command},
      {"etimsPurchaseLines", purchase_lines_command},
      {"etimsPurchaseSent", purchase_sent_command},
      {"etimsTakeOverPurchase", take_over_purchase_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
