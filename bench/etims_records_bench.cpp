// Cost of the agent's stored sale body: writing a 500-line TrnsSalesSaveReq as
// the text kept in `sale_body`, and reading that text back into the record, as
// the journal and the X and PLU reports do for every document of a day.
#include <benchmark/benchmark.h>

#include <string>

#include "etims-agent/records/sale_bodies.hpp"

namespace tavoro::etims {
namespace {

// Times the text form of one large sale in three ways: writing it, reading it, and doing both in
// turn. The three benchmarks share one generated sale, built before their timed loops so that its
// cost stays out of the figures. The reading ones take their input from the writer itself, so they
// measure the very text that it produces.
constexpr int kLines = 500;

// Fills the header, then adds the lines while summing in whole cents, and sets the totals last.
// Amounts become doubles only when stored, so no floating-point error builds up over the 500
// additions, and taxable plus tax equals the total in cents.
TrnsSalesSaveReq five_hundred_line_sale() {
  TrnsSalesSaveReq sale;
  sale.tin = "P051234567X";
  sale.bhf_id = "00";
  sale.invc_no = 104'233;
  sale.cust_nm = "Wanjiku Stores";
  sale.sales_ty_cd = "N";
  sale.rcpt_ty_cd = "S";
  sale.pmt_ty_cd = "06";
  sale.sales_stts_cd = "02";
  sale.cfm_dt = "20240531140209";
  sale.sales_dt = "20240531";
  sale.stock_rls_dt = sale.cfm_dt;
  sale.tot_item_cnt = kLines;
  sale.tax_rt_b = 16;
  sale.tax_rt_e = 8;
  sale.prchr_acptc_yn = "N";
  sale.regr_id = sale.modr_id = "tavoro";
  sale.regr_nm = sale.modr_nm = "Tavoro";
  std::int64_t total_cents = 0;
  std::int64_t tax_cents = 0;
  for (int i = 0; i < kLines; ++i) {
    const std::int64_t line_cents = 11'650 + i * 37;
    // The tax inside a price that includes 16%, which is 16/116 of it, rounded half up in integers
    // by doubling both sides and adding half the divisor. For the first line, 11,650 cents:
    // (372,800 + 116) / 232 = 1,607, leaving 10,043 taxable.
    const std::int64_t line_tax = (2 * 16 * line_cents + 116) / 232;
    TrnsSalesSaveItem item;
    item.item_seq = i + 1;
    item.item_cd = "KE2NTU" + std::to_string(1'000'000 + i);
    item.item_cls_cd = "5020230100";
    item.item_nm = "Maize flour 2kg, pack " + std::to_string(i);
    item.pkg_unit_cd = "NT";
    item.qty_unit_cd = "U";
    // Runs from 1 to 7 and is never zero, since the next line divides by it.
    item.pkg = item.qty = 1 + i % 7;
    // The unit price is left unrounded, so some have more than two decimals: the second line is
    // 116.87 for 2, or 58.435 each.
    item.prc = static_cast<double>(line_cents) / 100 / item.qty;
    item.sply_amt = item.tot_amt = static_cast<double>(line_cents) / 100;
    item.tax_ty_cd = "B";
    item.tax_amt = static_cast<double>(line_tax) / 100;
    item.taxbl_amt = static_cast<double>(line_cents - line_tax) / 100;
    total_cents += line_cents;
    tax_cents += line_tax;
    sale.item_list.push_back(std::move(item));
  }
  sale.taxbl_amt_b = sale.tot_taxbl_amt = static_cast<double>(total_cents - tax_cents) / 100;
  sale.tax_amt_b = sale.tot_tax_amt = static_cast<double>(tax_cents) / 100;
  sale.tot_amt = static_cast<double>(total_cents) / 100;
  return sale;
}

void BM_WriteSaleBody(benchmark::State& state) {
  const TrnsSalesSaveReq sale = five_hundred_line_sale();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = write_record_text(sale);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  // One item is a whole sale body, so the rate shown is bodies per second and not lines.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteSaleBody);

void BM_ReadSaleBody(benchmark::State& state) {
  const std::string text = write_record_text(five_hundred_line_sale());
  for (auto _ : state) {
    auto read = read_record_text<TrnsSalesSaveReq>(text);
    if (!read) state.SkipWithError("the body did not read back");
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadSaleBody);

// The round the goal counts: one read and one write of the same body.
void BM_ReadAndWriteSaleBody(benchmark::State& state) {
  const std::string text = write_record_text(five_hundred_line_sale());
  for (auto _ : state) {
    auto read = read_record_text<TrnsSalesSaveReq>(text);
    if (!read) state.SkipWithError("the body did not read back");
    // Writes from the record just read, but the result is not fed back: every round starts from
    // the same text.
    std::string again = write_record_text(*read);
    benchmark::DoNotOptimize(again);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadAndWriteSaleBody);

}  // namespace
}  // namespace tavoro::etims
