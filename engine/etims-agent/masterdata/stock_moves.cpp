#include "etims-agent/masterdata/stock_moves.hpp"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/result.hpp"
#include "etims-agent/agent/kra_client.hpp"
#include "etims-agent/documents/fiscal_document.hpp"
#include "etims-agent/json/ordered_writer.hpp"
#include "etims-agent/masterdata/kept_answers.hpp"
#include "etims-agent/records/records.hpp"

namespace tavoro::etims {
namespace {

constexpr std::string_view kStockInputPrefix = "stock-input:";
constexpr std::string_view kStockResultPrefix = "stock:";
constexpr std::string_view kStockCompleted = "COMPLETED";

std::vector<Line> stock_lines(const EtimsStockMoveInput& movement) {
  std::vector<Line> lines;
  lines.reserve(movement.lines.size());
  for (const EtimsStockLine& stock_line : movement.lines) {
    lines.push_back(item_input_to_line(core::parse_json(write_record_text(stock_line))));
  }
  return lines;
}

SaleInput stock_sale(const EtimsStockMoveInput& movement, std::vector<Line> lines) {
  SaleInput sale;
  sale.trader_invoice_number = movement.ref;
  sale.date = movement.date;
  sale.payment_type = "CASH";
  sale.lines = std::move(lines);
  return sale;
}

AgentResult<std::string> stock_io_body(const EtimsStockMoveInput& movement,
                                       std::span<const Line> lines,
                                       std::span<const std::string> codes, std::int64_t number,
                                       const DocumentTotals& totals) {
  const auto day = parse_document_date(movement.date);
  if (!day) return std::unexpected(EtimsAgentError::invalid_input("The document needs a date."));
  JsonWriter out;
  out.begin_object();
  out.plain_key("sarNo");
  out.integer(number);
  out.plain_key("orgSarNo");
  out.integer(number);
  out.plain_key("regTyCd");
  out.string("M");
  out.plain_key("custTin");
  if (movement.counterparty_pin) {
    out.string(normalize_kra_pin(*movement.counterparty_pin));
  } else {
    out.null();
  }
  out.plain_key("custNm");
  out.string_or_null(movement.counterparty_name);
  out.plain_key("custBhfId");
  out.null();
  out.plain_key("sarTyCd");
  out.string(stock_move_kra_code(movement.kind));
  out.plain_key("ocrnDt");
  out.string(*day);
  out.plain_key("totItemCnt");
  out.integer(static_cast<std::int64_t>(lines.size()));
  write_kra_amount(out, "totTaxblAmt", totals.taxable);
  write_kra_amount(out, "totTaxAmt", totals.tax);
  write_kra_amount(out, "totAmt", totals.amount);
  out.plain_key("remark");
  out.null();
  out.plain_key("itemList");
  TAVORO_TRY(write_kra_item_list(out, lines, codes, ItemListFor::StockMove));
  write_registrant_fields(out);
  out.end_object();
  return out.take();
}

// What is left of each item, one per code (the last line of a code wins, and
// nothing is left below zero), in the byte order of the codes.
std::map<std::string, double> remaining_stock(const EtimsStockMoveInput& movement,
                                              std::span<const std::string> codes) {
  std::map<std::string, double> left;
  for (std::size_t i = 0; i < codes.size() && i < movement.lines.size(); ++i) {
    left[codes[i]] = std::max(movement.lines[i].balance, 0.0);
  }
  return left;
}

std::string stock_master_body(const std::string& item_cd, double quantity) {
  JsonWriter out;
  out.begin_object();
  out.plain_key("itemCd");
  out.string(item_cd);
  out.plain_key("rsdQty");
  out.number(quantity);
  write_registrant_fields(out);
  out.end_object();
  return out.take();
}

}  // namespace

AgentStatus write_kra_item_list(JsonWriter& out, std::span<const Line> lines,
                                std::span<const std::string> item_codes, ItemListFor list_for) {
  out.begin_array();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const LineAmounts amounts = TAVORO_TRY(check_line_total_and_vat(line));
    out.begin_object();
    out.plain_key("itemSeq");
    out.integer(static_cast<std::int64_t>(i + 1));
    out.plain_key("itemCd");
    if (i < item_codes.size()) {
      out.string(item_codes[i]);
    } else {
      out.null();
    }
    out.plain_key("itemClsCd");
    out.string(line.item_class_code);
    out.plain_key("itemNm");
    out.string(line.name);
    out.plain_key("bcd");
    out.null();
    out.plain_key("pkgUnitCd");
    out.string(line.packaging_unit);
    out.plain_key("pkg");
    out.number(line.quantity);
    out.plain_key("qtyUnitCd");
    out.string(line.quantity_unit);
    out.plain_key("qty");
    out.number(line.quantity);
    out.plain_key("itemExprDt");
    out.null();
    write_kra_amount(out, "prc", line.unit_price);
    write_kra_amount(out, "splyAmt", amounts.gross);
    write_kra_amount(out, "taxblAmt", amounts.taxable);
    out.plain_key("taxTyCd");
    out.string(line.tax_type);
    write_kra_amount(out, "taxAmt", amounts.tax);
    write_kra_amount(out, "totAmt", amounts.net);
    if (list_for == ItemListFor::StockMove) {
      write_kra_amount(out, "totDcAmt", amounts.discount);
    } else {
      // A percentage with two decimals: hundredths of a per cent, rounded.
      const double rate = amounts.gross == 0
                              ? 0
                              : std::round(static_cast<double>(amounts.discount) /
                                           static_cast<double>(amounts.gross) * 10'000) /
                                    100;
      out.plain_key("dcRt");
      out.number(rate);
      write_kra_amount(out, "dcAmt", amounts.discount);
      out.plain_key("spplrItemClsCd");
      out.string(line.item_class_code);
      out.plain_key("spplrItemCd");
      out.string_or_null(line.item_code);
      out.plain_key("spplrItemNm");
      out.string(line.name);
    }
    out.end_object();
  }
  out.end_array();
  return {};
}

AgentResult<EtimsStockMoveResult> report_stock_move(MasterDataContext& context,
                                                    const EtimsStockMoveInput& input) {
  TAVORO_TRY(check_reference(input.ref));
  AgentStore& store = context.agent.store();
  const std::string input_key = std::string(kStockInputPrefix) + input.ref;
  const KeptInput<EtimsStockMoveInput> kept = TAVORO_TRY(first_input(store, input_key, input));
  const EtimsStockMoveInput& movement = kept.input;

  // Checked before it is kept: a movement refused here can be sent again,
  // corrected, under the same reference.
  const std::vector<Line> lines = stock_lines(movement);
  TAVORO_TRY(check_sale_input(stock_sale(movement, lines)));
  for (const EtimsStockLine& line : movement.lines) {
    if (!std::isfinite(line.balance)) {
      return std::unexpected(
          EtimsAgentError::invalid_input("Each stock item needs a valid balance."));
    }
  }
  const DocumentTotals totals = TAVORO_TRY(document_band_totals(lines));
  TAVORO_TRY(keep_first_input(store, input_key, kept));

  const std::string result_key = std::string(kStockResultPrefix) + movement.ref;
  const auto done = TAVORO_TRY(kept_result<EtimsStockMoveResult>(store, result_key));
  if (done) return *done;

  const RecordNumber record = TAVORO_TRY(
      store.record_number(kStockRecordKind, movement.ref, context.next_series, kStockSeries));
  const std::vector<std::string> codes =
      TAVORO_TRY(item_codes_for_lines(context, lines, RegisterWithKra::Yes));
  if (!record.done) {
    const std::string body =
        TAVORO_TRY(stock_io_body(movement, lines, codes, record.number, totals));
    TAVORO_TRY(kra_request_checked(context.agent, context.device, "insertStockIO", body));
    for (const auto& [item_cd, quantity] : remaining_stock(movement, codes)) {
      TAVORO_TRY(kra_request_checked(context.agent, context.device, "saveStockMaster",
                                     stock_master_body(item_cd, quantity)));
    }
    TAVORO_TRY(store.put_record(kStockRecordKind, movement.ref, record.number, true));
  }

  EtimsStockMoveResult result;
  result.ref = movement.ref;
  result.status = kStockCompleted;
  result.stock_move_number = std::to_string(record.number);
  result.item_codes = codes;
  TAVORO_TRY(store.agent_kv_set(result_key, write_record_text(result)));
  return result;
}

}  // namespace tavoro::etims
