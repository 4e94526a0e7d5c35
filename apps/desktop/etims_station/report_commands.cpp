// The station's day reports and receipt journal, computed on this computer
// from the stored documents of every state and never sent to KRA: the list of
// Z reports, the X and PLU reports of one day, and the journal a page at a
// time. None takes the issuing lock, so they answer while a pass runs.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/result.hpp"
#include "desktop/etims_station/command_arguments.hpp"
#include "desktop/etims_station/command_bodies.hpp"
#include "desktop/etims_station/station_common.hpp"
#include "etims-agent/etims.hpp"

namespace tavoro::desktop::etims {

namespace agent = tavoro::etims;

namespace {

constexpr std::int64_t kJournalDefaultLimit = 100;
constexpr std::int64_t kJournalMaxLimit = 500;
constexpr std::size_t kJournalMaxSearchChars = 100;
// Measured back from the exclusive end of the last day. With 2025-03-01 as the last day, the end
// is midnight opening 2 March, and 31 days earlier is midnight opening 30 January.
constexpr std::int64_t kJournalDefaultSpanMs = 31 * agent::kDayMs;  // the last day and 30 before

// KRA's floating-point shillings as cents: halves away from zero, bounded to
// 64 bits; a value that is not a number counts nothing.
std::int64_t shillings_to_cents(double shillings) {
  // Rounding absorbs binary fractions: 0.29 * 100 comes out just under 29, and a plain cast would
  // cut it to 28.
  const double cents = std::round(shillings * 100.0);
  // NaN fails both range tests below and would reach the cast, whose result would then be
  // undefined.
  if (std::isnan(cents)) return 0;
  // As a double this literal is 2^63, one more than the largest 64-bit value, so the test has to
  // be >= to keep 2^63 itself away from the cast. Infinities are caught by these two bounds as
  // well.
  if (cents >= 9'223'372'036'854'775'807.0) return std::numeric_limits<std::int64_t>::max();
  if (cents <= -9'223'372'036'854'775'808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(cents);
}

// On overflow the builtin still stores the wrapped value in sum. A caller must therefore drop its
// totals when this fails, as the reports here do by passing the error on.
agent::AgentStatus add_cents(std::int64_t& sum, std::int64_t amount) {
  if (__builtin_add_overflow(sum, amount, &sum)) {
    return std::unexpected(agent::EtimsAgentError::storage_error());
  }
  return {};
}

// Removes the drift of adding binary fractions: 0.1 three times gives 0.30000000000000004, which
// becomes 0.3.
double three_decimals(double quantity) {
  return std::round(quantity * 1000.0) / 1000.0;
}

// Any reason the stored text does not read is turned into a storage error. The X report, the PLU
// report and the journal all go through here, so one unreadable document in their range fails the
// whole answer.
agent::AgentResult<agent::TrnsSalesSaveReq> stored_sale_request(const agent::DocRow& doc) {
  auto read = agent::read_record_text<agent::TrnsSalesSaveReq>(doc.sale_body);
  if (!read) return std::unexpected(agent::EtimsAgentError::storage_error());
  return std::move(*read);
}

agent::AgentResult<std::optional<std::string>> report_date(const EtimsCommandBody& body) {
  // Without a body the day is today's; with one, it is the `Date` record.
  const ArgumentRecord record = TAVORO_TRY(ArgumentRecord::read(body, ArgumentWording::Etims));
  return record.optional_text("date");
}

struct BandFigures {
  double taxable = 0;
  double tax = 0;
};

// The positions matter: index 0 is band A and index 4 is band E. build_x_report names bands by the
// same index through kBandLetters, so the two orders must change together.
std::array<BandFigures, 5> band_figures(const agent::TrnsSalesSaveReq& sale) {
  return {{{sale.taxbl_amt_a, sale.tax_amt_a},
           {sale.taxbl_amt_b, sale.tax_amt_b},
           {sale.taxbl_amt_c, sale.tax_amt_c},
           {sale.taxbl_amt_d, sale.tax_amt_d},
           {sale.taxbl_amt_e, sale.tax_amt_e}}};
}

// Takes the cents stored on the document row, not the shillings in its sale request.
agent::AgentStatus count_into(agent::ReportTotals& totals, const agent::DocRow& doc) {
  ++totals.count;
  TAVORO_TRY(add_cents(totals.amount_cents, doc.amount_cents));
  return add_cents(totals.tax_cents, doc.tax_cents);
}

// Draws on two sources: counts and totals come from the document rows, while the tax bands come
// from each stored sale request. Sales and returns are summed apart and meet only in the net
// figure.
agent::AgentResult<agent::EtimsXReport> build_x_report(agent::EtimsAgent& opened,
                                                       const std::optional<std::string>& date) {
  const agent::DayDocuments day = TAVORO_TRY(agent::docs_issued_between(opened, date));
  agent::EtimsXReport report;
  report.date = day.day;
  std::array<agent::ReportTaxBand, 5> bands{};
  // Remembers which bands had a figure at all. Testing the sums instead would drop a band whose
  // figures round or add up to zero cents.
  std::array<bool, 5> touched{};
  for (const agent::DocRow& doc : day.docs) {
    // Any kind other than sale counts as a return, here and in build_plu_report.
    const bool sale = doc.kind == "sale";
    TAVORO_TRY(count_into(sale ? report.sales : report.returns, doc));
    const agent::TrnsSalesSaveReq request = TAVORO_TRY(stored_sale_request(doc));
    const auto figures = band_figures(request);
    for (std::size_t band = 0; band < figures.size(); ++band) {
      // Both must be zero to skip the band. One with a taxable amount but no tax still belongs in
      // the report.
      if (figures[band].taxable == 0 && figures[band].tax == 0) continue;
      touched[band] = true;
      agent::ReportTaxBand& into = bands[band];
      TAVORO_TRY(add_cents(sale ? into.sales_taxable_cents : into.returns_taxable_cents,
                           shillings_to_cents(figures[band].taxable)));
      TAVORO_TRY(add_cents(sale ? into.sales_tax_cents : into.returns_tax_cents,
                           shillings_to_cents(figures[band].tax)));
    }
  }
  report.receipts = static_cast<std::int64_t>(day.docs.size());
  // First and last follow the order in which docs_issued_between lists the day. An empty day has
  // no front or back to read, so both fields keep their initial value.
  if (!day.docs.empty()) {
    report.first_rcpt_no = day.docs.front().cur_rcpt_no;
    report.last_rcpt_no = day.docs.back().cur_rcpt_no;
  }
  // Returns are held as amounts of their own and subtracted once here: sales of 1160 and returns
  // of 580 give a net of 580.
  if (__builtin_sub_overflow(report.sales.amount_cents, report.returns.amount_cents,
                             &report.net_cents)) {
    return std::unexpected(agent::EtimsAgentError::storage_error());
  }
  // Looks up the Z report by the day actually resolved, which also works when no date was given.
  // Without one, the number stays unset.
  const auto closed = TAVORO_TRY(agent::load_zreport(opened.store(), day.day));
  if (closed) report.z_report_no = closed->rpt_no;
  report.generated_at = agent::format_local_datetime(opened.clock().now_ms());
  constexpr std::string_view kBandLetters = "ABCDE";
  // Goes through the bands in letter order, so the list runs from A to E whichever document
  // touched a band first.
  for (std::size_t band = 0; band < bands.size(); ++band) {
    if (!touched[band]) continue;
    bands[band].tax_type = std::string(1, kBandLetters[band]);
    report.taxes.push_back(bands[band]);
  }
  return report;
}

// Groups the day's sale lines into one row per item, with sold and returned figures side by side.
// The totals at the end are summed from the finished rows, so they agree with the listed lines
// even where a document's own amount differs.
agent::AgentResult<agent::EtimsPluReport> build_plu_report(agent::EtimsAgent& opened,
                                                           const std::optional<std::string>& date) {
  const agent::DayDocuments day = TAVORO_TRY(agent::docs_issued_between(opened, date));
  // Keyed by (code, name, tax type): the order rows equal on net and name keep.
  std::map<std::tuple<std::string, std::string, std::string>, agent::EtimsPluRow> rows;
  for (const agent::DocRow& doc : day.docs) {
    const bool sale = doc.kind == "sale";
    const agent::TrnsSalesSaveReq request = TAVORO_TRY(stored_sale_request(doc));
    for (const agent::TrnsSalesSaveItem& line : request.item_list) {
      // The first use of a key creates a row with zero figures. The name and tax type are part of
      // the key, so one item code sold under two names gives two rows.
      agent::EtimsPluRow& row = rows[{line.item_cd, line.item_nm, line.tax_ty_cd}];
      row.item_code = line.item_cd;
      row.name = line.item_nm;
      row.tax_type = line.tax_ty_cd;
      const std::int64_t total = shillings_to_cents(line.tot_amt);
      const std::int64_t tax = shillings_to_cents(line.tax_amt);
      if (sale) {
        // Rounds after each addition, so the error cannot build up over a long day.
        row.sold_quantity = three_decimals(row.sold_quantity + line.qty);
        TAVORO_TRY(add_cents(row.sold_cents, total));
        TAVORO_TRY(add_cents(row.tax_cents, tax));
      } else {
        row.returned_quantity = three_decimals(row.returned_quantity + line.qty);
        TAVORO_TRY(add_cents(row.returned_cents, total));
        // Unlike quantity and amount, tax has a single net column. Three sales taxed 50 cents each
        // and one return taxed 50 leave 100.
        if (__builtin_sub_overflow(row.tax_cents, tax, &row.tax_cents)) {
          return std::unexpected(agent::EtimsAgentError::storage_error());
        }
      }
    }
  }
  agent::EtimsPluReport report;
  report.date = day.day;
  for (auto& entry : rows) {
    TAVORO_TRY(add_cents(report.sales_cents, entry.second.sold_cents));
    TAVORO_TRY(add_cents(report.returns_cents, entry.second.returned_cents));
    // The row is moved out, so its cents have to be added to the totals before this step.
    report.rows.push_back(std::move(entry.second));
  }
  agent::sort_plu_rows(report.rows);
  return report;
}

// The number of UTF-8 characters: every byte that does not continue one.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    // Continuation bytes have the form 10xxxxxx, which this mask picks out. The two bytes of "é",
    // C3 A9, count as one character.
    if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++count;
  }
  return count;
}

// Strips ASCII white space only; text made up of nothing else gives an empty string, which
// read_journal takes as no search.
std::string trim_white_space(std::string_view text) {
  constexpr std::string_view kWhite = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kWhite);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kWhite) - first + 1));
}

// The caller's filters before any check. An absent value gets its default in read_journal. Both
// from and to name whole days that are included, while before is a receipt number that is itself
// left out.
struct JournalQuery {
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::string> search;
  std::optional<std::int64_t> before;
  std::optional<std::int64_t> limit;
};

// Returns the first millisecond of the named day. Callers that need the day's end add kDayMs to
// it.
agent::AgentResult<std::int64_t> report_day_start(std::string_view text) {
  const std::string day = TAVORO_TRY(agent::parse_report_day(text));
  const auto range = agent::kra_day_range(day);
  if (!range) return std::unexpected(agent::EtimsAgentError::invalid_input("Choose a valid date."));
  return range->first;
}

// Combines the row's own columns with values dug out of its stored receipt and sale request. A
// missing invoice number becomes empty text, and a missing receipt time falls back to the issue
// time. An unknown kind is a storage error.
agent::AgentResult<agent::EtimsJournalRow> journal_row(const agent::DocRow& doc) {
  agent::EtimsJournalRow row;
  row.ref = doc.ref;
  const auto kind = agent::read_doc_kind(doc.kind);
  if (!kind) return std::unexpected(agent::EtimsAgentError::storage_error());
  row.kind = *kind;
  row.original_ref = doc.original_ref;
  row.cu_invoice_number =
      agent::stored_receipt_text(doc.receipt_json, "cuInvoiceNumber").value_or(std::string());
  row.invc_no = doc.invc_no;
  row.cur_rcpt_no = doc.cur_rcpt_no;
  row.tot_rcpt_no = doc.tot_rcpt_no;
  row.receipt_date_time = agent::stored_receipt_text(doc.receipt_json, "receiptDateTime")
                              .value_or(agent::format_local_datetime(doc.issued_at));
  row.amount_cents = doc.amount_cents;
  row.tax_cents = doc.tax_cents;
  row.delivery = doc.state;
  const agent::TrnsSalesSaveReq request = TAVORO_TRY(stored_sale_request(doc));
  // The item names are taken from the sale request, so a row cannot be built when that request
  // does not read.
  for (const auto& line : request.item_list) row.items.push_back(line.item_nm);
  return row;
}

// Settles the range, search and page size first, so bad input is refused before the documents are
// queried. It then fetches one page by receipt number, newest first.
agent::AgentResult<agent::EtimsJournalPage> read_journal(agent::EtimsAgent& opened,
                                                         const JournalQuery& query) {
  const agent::DeviceRow device = TAVORO_TRY(opened.store().require_agent_device());
  std::int64_t end = 0;
  if (query.to) {
    const std::int64_t last_day = TAVORO_TRY(report_day_start(*query.to));
    end = last_day + agent::kDayMs;
  } else {
    // Without a last day, today is judged by the local clock corrected with the device's stored
    // server offset, so a computer whose clock is off still picks the right day near midnight.
    const std::string today =
        agent::format_kra_day(opened.clock().now_ms() + device.server_offset_ms);
    end = agent::kra_day_range(today).value().first + agent::kDayMs;
  }
  std::int64_t start = end - kJournalDefaultSpanMs;
  if (query.from) start = TAVORO_TRY(report_day_start(*query.from));
  // Since end is the midnight after the last day, equal dates leave one full day and pass. A first
  // day one day later equals end and is refused.
  if (start >= end) {
    return std::unexpected(
        agent::EtimsAgentError::invalid_input("The first day must be on or before the last day."));
  }
  std::optional<std::string> search;
  if (query.search) {
    std::string trimmed = trim_white_space(*query.search);
    // Counts after trimming, so surrounding blanks do not use up the limit, and by character, so
    // accented text gets the same allowance as plain text.
    if (character_count(trimmed) > kJournalMaxSearchChars) {
      return std::unexpected(
          agent::EtimsAgentError::invalid_input("Search with at most 100 characters."));
    }
    if (!trimmed.empty()) search = std::move(trimmed);
  }
  const std::int64_t limit = query.limit.value_or(kJournalDefaultLimit);
  if (limit < 1 || limit > kJournalMaxLimit) {
    return std::unexpected(
        agent::EtimsAgentError::invalid_input("Choose a page of 1 to 500 receipts."));
  }
  // With no cursor the largest value stands in, so the same SQL condition serves the first page
  // and the later ones.
  const std::int64_t before = query.before.value_or(std::numeric_limits<std::int64_t>::max());

  std::vector<agent::DocRow> docs;
  TAVORO_TRY(opened.store().read([&](agent::AgentConnection& connection) -> agent::AgentStatus {
    // Asks for one row more than the page holds, so that a further page can be detected without a
    // second query. A null fourth value switches the search off in the SQL.
    const std::array<agent::SqlValue, 5> params{
        start, end, before, search ? agent::SqlValue(*search) : agent::SqlValue(std::monostate{}),
        limit + 1};
    // COALESCE is needed because joining a null original_ref would make the whole searched text
    // null and hide the row. Since instr looks for plain text, % and _ in a search have no special
    // meaning. SQLite's built-in lower folds ASCII letters only.
    const auto rows = TAVORO_TRY(connection.query(
        "SELECT * FROM docs WHERE issued_at >= ?1 AND issued_at < ?2 AND cur_rcpt_no < ?3 "
        "AND (?4 IS NULL OR instr(lower(ref || ' ' || COALESCE(original_ref, '') || ' ' || "
        "receipt_json || ' ' || sale_body), lower(?4)) > 0) "
        "ORDER BY cur_rcpt_no DESC LIMIT ?5",
        params));
    for (const auto& row : rows) {
      auto doc = TAVORO_TRY(agent::read_doc_row(row));
      docs.push_back(std::move(doc));
    }
    return {};
  }));
  agent::EtimsJournalPage page;
  const bool more = static_cast<std::int64_t>(docs.size()) > limit;
  // Drops the extra row before the rows are built and before the cursor is taken from the back.
  if (more) docs.resize(static_cast<std::size_t>(limit));
  for (const auto& doc : docs) {
    auto row = TAVORO_TRY(journal_row(doc));
    page.rows.push_back(std::move(row));
  }
  // The cursor is the last receipt shown, and the next query takes numbers strictly below it. With
  // receipts 1 to 101 and a limit of 100, the page shows 101 down to 2, next is 2, and the
  // following page holds 1.
  if (more) page.next = docs.back().cur_rcpt_no;
  return page;
}

}  // namespace

// Takes no arguments and writes the array by hand around the record writer, so a station without Z
// reports answers an empty list.
EtimsReply etims_z_reports_task(EtimsState& state, const EtimsCommandBody&) {
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  const std::vector<agent::ZReportRow> days = TAVORO_TRY(opened->store().list_z_reports());
  agent::JsonWriter out;
  out.begin_array();
  for (const auto& day : days) agent::write_record(out, agent::zreport_row_into_view(day));
  out.end_array();
  return out.take();
}

// Arguments are read before the agent is opened, so a body that cannot be read is refused without
// touching the store.
EtimsReply etims_x_report_task(EtimsState& state, const EtimsCommandBody& body) {
  const std::optional<std::string> date = TAVORO_TRY(report_date(body));
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  const agent::EtimsXReport report = TAVORO_TRY(build_x_report(*opened, date));
  return agent::write_record_text(report);
}

EtimsReply etims_plu_report_task(EtimsState& state, const EtimsCommandBody& body) {
  const std::optional<std::string> date = TAVORO_TRY(report_date(body));
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  const agent::EtimsPluReport report = TAVORO_TRY(build_plu_report(*opened, date));
  return agent::write_record_text(report);
}

// Reads only the shape of each filter here. Dates, search length and page size are checked in
// read_journal, once the agent is open.
EtimsReply etims_journal_task(EtimsState& state, const EtimsCommandBody& body) {
  const ArgumentRecord record = TAVORO_TRY(ArgumentRecord::read(body, ArgumentWording::Etims));
  JournalQuery query;
  query.from = TAVORO_TRY(record.optional_text("from"));
  query.to = TAVORO_TRY(record.optional_text("to"));
  query.search = TAVORO_TRY(record.optional_text("search"));
  query.before = TAVORO_TRY(record.optional_integer("before"));
  query.limit = TAVORO_TRY(record.optional_integer("limit"));
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  const agent::EtimsJournalPage page = TAVORO_TRY(read_journal(*opened, query));
  return agent::write_record_text(page);
}

}  // namespace tavoro::desktop::etims
