/*
 * Computes VAT figures from the journal tables for an optional period, without writing anything.
 * Each bound command reads the period from its first argument, passes it to one of the public
 * reads and turns the result into JSON; a failure at any step returns at once as the command's
 * error. The public reads lean on three SQL texts that treat a null bound as open. They differ on
 * reversals: the worksheet sums every line by its own date, while the sales figure drops reversing
 * entries and entries not marked live.
 */
#include "db/purchases/vat/vat_reads.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/account_role.hpp"
#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Rows of the period first; then rows of entries outside it that a live
// reversal inside it takes back, so the return shows what is cancelled. A sale
// KRA signed carries the control unit's invoice number, the return's ETR serial.
// So does a credit note KRA signed: the books record it as an entry of its
// invoice whose memo begins "Credit note <its number> for " (the eTIMS credit
// note booking), and the invoice it credits is that entry's.
constexpr std::string_view kEntryVatSql =
    "SELECT x.*,coalesce(i.number,cn.number) AS credits_invoice,coalesce(i.issue_date,"
    "cn.issue_date) AS credits_invoice_date,coalesce(json_extract(so.signed_json,"
    "'$.invoiceNumber'),cn.serial) AS etr_serial FROM (SELECT "
    "v.*,0 AS later,e.date AS d,e.seq AS s FROM entry_vat v JOIN entries e ON e.id=v.entry_id "
    "WHERE (?1 IS NULL OR e.date>=?1) AND (?2 IS NULL OR e.date<=?2) UNION ALL SELECT "
    "v.*,1,o.date,o.seq FROM entry_vat v JOIN entries o ON o.id=v.entry_id WHERE NOT ((?1 IS "
    "NULL OR o.date>=?1) AND (?2 IS NULL OR o.date<=?2)) AND EXISTS(SELECT 1 FROM entries r "
    "JOIN entry_state rs ON rs.entry_id=r.id AND rs.live=1 WHERE r.reverses_id=o.id AND (?1 IS "
    "NULL OR r.date>=?1) AND (?2 IS NULL OR r.date<=?2))) x LEFT JOIN credit_notes n ON "
    "n.entry_id=x.entry_id LEFT JOIN invoices i ON i.id=n.invoice_id LEFT JOIN invoices si ON "
    "si.entry_id=x.entry_id LEFT JOIN etims_outbox so ON so.invoice_id=si.id AND so.kind='sale' "
    "AND so.state='COMPLETED' LEFT JOIN (SELECT ci.number,ci.issue_date,json_extract("
    "co.signed_json,'$.invoiceNumber') AS serial,ce.id AS entry_id FROM entries ce JOIN invoices "
    "ci ON ci.number=ce.source_ref JOIN etims_outbox co ON co.invoice_id=ci.id AND "
    "co.kind='credit_note' AND co.state='COMPLETED' WHERE ce.source='invoice' AND "
    "instr(ce.memo,'Credit note '||json_extract(co.signed_json,'$.invoiceNumber')||' for ')=1) "
    "cn ON cn.entry_id=x.entry_id AND n.id IS NULL AND si.id IS NULL ORDER BY "
    "x.later,x.d,x.s,x.kind,x.tax_class";

// Income lines are stored negative, so the sum flips the sign. The tests work on whole entries:
// one line on a vatOutput account anywhere in an entry removes all its income, exempt lines
// included. An entry is also removed when it has a sale analysis row of one of the four listed tax
// classes, since entryVat already reports it; a sale row of a class outside that list does not
// remove it. COALESCE turns a period without matches into 0 instead of null.
constexpr std::string_view kSalesWithoutVatSql =
    "SELECT COALESCE(SUM(-l.amount),0) FROM entry_lines l JOIN entries e ON e.id=l.entry_id "
    "JOIN accounts a ON a.id=l.account_id WHERE a.type='income' AND (a.role='sales' OR "
    "a.tax_tag LIKE '%.turnover') AND (?1 IS NULL OR e.date>=?1) AND (?2 IS NULL OR "
    "e.date<=?2) AND e.reverses_id IS NULL AND EXISTS(SELECT 1 FROM entry_state st WHERE "
    "st.entry_id=e.id AND st.live=1) AND NOT EXISTS(SELECT 1 FROM entry_lines v JOIN accounts "
    "va ON va.id=v.account_id WHERE v.entry_id=e.id AND va.role='vatOutput') AND NOT "
    "EXISTS(SELECT 1 FROM entry_vat x WHERE x.entry_id=e.id AND x.kind='sale' AND x.tax_class "
    "IN ('zero_rated','exempt','standard','reduced'))";

// There is no test for live entries here, so an entry and its reversal each count on their own
// date. A 1600 credit in January that is reversed in February gives -1600 for January and +1600
// for February, and 0 for a range holding both. The role takes ?1, so the dates are ?2 and ?3,
// unlike in the other two queries.
constexpr std::string_view kSumRoleLinesSql =
    "SELECT COALESCE(SUM(l.amount),0) FROM entry_lines l JOIN entries e ON e.id=l.entry_id "
    "JOIN accounts a ON a.id=l.account_id WHERE a.role=?1 AND (?2 IS NULL OR e.date>=?2) AND "
    "(?3 IS NULL OR e.date<=?3)";

// An absent date has to reach the SQL as null, because the "IS NULL OR" tests are what leave that
// side of the period open.
SqlValue bound(const std::optional<std::string>& date) {
  return sql_optional_text(date);
}

// Matches the stored word against the same words the serializer writes. An unknown word is a
// storage error, not a default kind, so a new VatKind must join this list or its rows will fail to
// read.
core::Result<VatKind> read_vat_kind(const RowMap& row) {
  const std::string_view word = TAVORO_TRY(row_str(row, "kind"));
  for (const VatKind kind : {VatKind::Sale, VatKind::Purchase}) {
    if (word == vat_kind_word(kind)) return kind;
  }
  return std::unexpected(core::storage_error());
}

core::Result<EntryVat> read_entry_vat_row(const RowMap& row) {
  EntryVat read;
  const std::string_view entry_id = TAVORO_TRY(row_str(row, "entry_id"));
  // Copied because the result outlives the row that the view points into.
  read.entry_id = std::string(entry_id);
  TAVORO_TRY(core::check_identifier(read.entry_id));
  read.kind = TAVORO_TRY(read_vat_kind(row));
  read.vat = TAVORO_TRY(read_vat_row(row));
  // This column and the next two come from left joins, so null is normal for an entry that is
  // neither a credit note nor a signed sale.
  read.credits_invoice = TAVORO_TRY(row_text(row, "credits_invoice"));
  read.credits_invoice_date = TAVORO_TRY(row_text(row, "credits_invoice_date"));
  // Parsed just to reject a malformed stored date; the text itself is what is kept.
  if (read.credits_invoice_date) TAVORO_TRY(core::parse_iso_date(*read.credits_invoice_date));
  read.etr_serial = TAVORO_TRY(row_text(row, "etr_serial"));
  return read;
}

// A SUM's answer: an integer (a real means the sum left SQLite's integers).
core::Result<core::Amount> summed_amount(const SqlValue& value) {
  const auto* sum = std::get_if<std::int64_t>(&value);
  // Null lands here too, which is why the summing queries wrap SUM in COALESCE.
  if (sum == nullptr) return std::unexpected(core::storage_error());
  return core::safe_amount(*sum);
}

// Every VAT read refuses a period that ends before it starts: an empty answer
// would read as a period with nothing in it.
core::Status check_vat_period(const EntryRange& range) {
  // The dates compare as text, which matches calendar order for ISO dates. Equal bounds pass as a
  // one-day period.
  if (range.from && range.to && *range.from > *range.to) {
    return std::unexpected(core::invalid_input("Check the VAT period"));
  }
  return {};
}

// The period argument: absent or null is all of history.
core::Result<EntryRange> read_period(std::span<const core::Json> args) {
  const std::optional<EntryRange> range =
      TAVORO_TRY(core::read_checked_value<core::as_optional<core::as_record<EntryRange>>>(
          argument_at(args, 0)));
  return range.value_or(EntryRange{});
}

core::Result<core::Json> entry_vat_command(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const EntryRange range = TAVORO_TRY(read_period(args));
  const std::vector<EntryVat> rows = TAVORO_TRY(list_entry_vat(books, range));
  core::Json reply = core::Json::array();
  for (const EntryVat& row : rows) reply.push_back(serialize_entry_vat(row));
  return reply;
}

core::Result<core::Json> sales_without_vat_command(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const EntryRange range = TAVORO_TRY(read_period(args));
  const core::Amount sales = TAVORO_TRY(sales_without_vat(books, range));
  return core::Json(sales);
}

core::Result<core::Json> vat_return_worksheet_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const EntryRange range = TAVORO_TRY(read_period(args));
  const VatReturnWorksheet worksheet = TAVORO_TRY(vat_return_worksheet(books, range));
  return serialize_vat_return_worksheet(worksheet);
}

}  // namespace

// Rows keep the query's order. An entry of 2024-01-20 with a live reversal on 2024-02-05 is listed
// for January as usual, and again for February after that month's own rows.
core::Result<std::vector<EntryVat>> list_entry_vat(BooksContext& books, const EntryRange& range) {
  TAVORO_TRY(check_vat_period(range));
  std::vector<EntryVat> rows;
  const auto add = [&rows](RowMap&& row) -> core::Result<RowFlow> {
    EntryVat read = TAVORO_TRY(read_entry_vat_row(row));
    rows.push_back(std::move(read));
    return RowFlow::Continue;
  };
  TAVORO_TRY(
      query_each_row(books.connection, kEntryVatSql, {bound(range.from), bound(range.to)}, add));
  return rows;
}

core::Result<core::Amount> sales_without_vat(BooksContext& books, const EntryRange& range) {
  TAVORO_TRY(check_vat_period(range));
  // The sum can be negative: credits of 5000 against debits of 7000 give -2000, which is answered
  // as 0.
  const SqlValue sum = TAVORO_TRY(
      query_scalar(books.connection, kSalesWithoutVatSql, {bound(range.from), bound(range.to)}));
  const core::Amount amount = TAVORO_TRY(summed_amount(sum));
  // Credit notes beyond the period's VAT-free sales leave nothing to report.
  return amount < 1 ? 0 : amount;
}

// Returns the stored sign, debits positive and credits negative. The period is not checked here: a
// backwards range matches nothing and gives 0, so callers check it first.
core::Result<core::Amount> sum_role_lines(BooksContext& books, core::AccountRole role,
                                          const EntryRange& range) {
  const SqlValue sum = TAVORO_TRY(query_scalar(
      books.connection, kSumRoleLinesSql,
      {std::string(core::account_role_word(role)), bound(range.from), bound(range.to)}));
  return summed_amount(sum);
}

core::Result<VatReturnWorksheet> vat_return_worksheet(BooksContext& books,
                                                      const EntryRange& range) {
  TAVORO_TRY(check_vat_period(range));
  VatReturnWorksheet worksheet;
  const core::Amount output =
      TAVORO_TRY(sum_role_lines(books, core::AccountRole::VatOutput, range));
  // Output VAT sits on the credit side.
  worksheet.output_vat = -output;
  // Input VAT and VAT withheld by customers are debit balances, so they keep their sign.
  worksheet.input_vat = TAVORO_TRY(sum_role_lines(books, core::AccountRole::VatInput, range));
  worksheet.customer_withheld_vat =
      TAVORO_TRY(sum_role_lines(books, core::AccountRole::VatWithheldByCustomers, range));
  // Starting from Wide keeps the subtractions from overflowing before safe_amount checks the
  // result. Output 16000, input 6000 and withheld 2000 leave 8000 payable; output 1600 against
  // input 4000 gives -2400.
  worksheet.net_payable = TAVORO_TRY(core::safe_amount(
      core::Wide{worksheet.output_vat} - worksheet.input_vat - worksheet.customer_withheld_vat));
  return worksheet;
}

core::Json serialize_entry_vat(const EntryVat& row) {
  core::Json out = core::Json::object();
  out["entryId"] = row.entry_id;
  out["kind"] = vat_kind_word(row.kind);
  out["taxClass"] = core::tax_class_word(row.vat.tax_class);
  out["rateBps"] = row.vat.rate_bps;
  out["net"] = row.vat.net;
  out["vat"] = row.vat.vat;
  if (row.credits_invoice) out["creditsInvoice"] = *row.credits_invoice;
  if (row.credits_invoice_date) out["creditsInvoiceDate"] = *row.credits_invoice_date;
  if (row.etr_serial) out["etrSerial"] = *row.etr_serial;
  return out;
}

core::Json serialize_vat_return_worksheet(const VatReturnWorksheet& worksheet) {
  core::Json out = core::Json::object();
  out["outputVat"] = worksheet.output_vat;
  out["inputVat"] = worksheet.input_vat;
  out["customerWithheldVat"] = worksheet.customer_withheld_vat;
  out["netPayable"] = worksheet.net_payable;
  return out;
}

BindingTable vat_read_bindings() {
  // Static storage keeps the array alive after the return, so a table that refers to it stays
  // valid.
  static constexpr MethodBinding kBindings[] = {
      {"entryVat", entry_vat_command},
      {"salesWithoutVat", sales_without_vat_command},
      {"vatReturnWorksheet", vat_return_worksheet_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
