/*
 * Lets the stock ledger reach suppliers and post purchases through an interface, with the
 * purchases code doing the work behind it. Stock recorded by hand becomes either a direct posting
 * of one line or a complete bill that is created and issued at once; both answer the id of the
 * journal entry. The class keeps no state, so one shared instance serves all callers.
 */
#include "db/purchases/bills/stock_supplier_side.hpp"

#include "core/result.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/bills/create_bill.hpp"
#include "db/purchases/bills/issue_bill.hpp"
#include "db/purchases/bills/post_bill.hpp"

namespace tavoro::db {
namespace {

class PurchasesStockSupplierSide final : public StockSupplierSide {
 public:
  // The call inside needs its full `tavoro::db::` name, because this method has the same name and
  // would hide the free function. The views it passes borrow from the arguments and are used only
  // during the call. No contact is an ordinary answer here, not an error.
  core::Result<std::optional<StockSupplier>> find_or_create_supplier(
      BooksContext& books, const std::optional<std::string>& contact_id,
      const std::optional<std::string>& name) const override {
    const std::optional<Contact> contact = TAVORO_TRY(tavoro::db::find_or_create_supplier(
        books, contact_id ? std::optional<std::string_view>(*contact_id) : std::nullopt,
        name ? std::optional<std::string_view>(*name) : std::nullopt));
    if (!contact) return std::nullopt;
    return StockSupplier{contact->id, contact->name};
  }

  // Posts straight to the journal code, without the draft and issue steps of `post_stock_bill`.
  // The stock line and the tax line carry the same net and dimensions, and the spans point at
  // these two locals.
  core::Result<std::string> post_stock_purchase(BooksContext& books,
                                                const StockPurchaseLine& line) const override {
    PurchasePosting posting;
    posting.date = line.date;
    posting.memo = line.memo;
    posting.payables_account_id = line.counter_account_id;
    posting.contact_id = line.contact_id;
    posting.note = line.note;
    posting.stock_flag = line.etims;
    posting.kind = line.kind;
    const StockLine stock{line.item_id, line.quantity, line.unit_cost, line.net, line.dims};
    const LineTax tax{line.net, line.vat, line.rate_bps, line.tax_class, line.dims};
    return post_bill_lines(books, posting, std::span<const StockLine>(&stock, 1), {},
                           std::span<const LineTax>(&tax, 1));
  }

  core::Result<std::string> post_stock_bill(BooksContext& books,
                                            const StockBillLine& line) const override {
    PurchaseLineInput bill_line;
    bill_line.item_id = line.item_id;
    bill_line.description = line.description;
    bill_line.quantity = line.quantity;
    bill_line.unit_price = line.unit_cost;
    // A line without VAT details stays non-VAT. With details, a missing rate becomes 0.
    bill_line.tax_class = core::TaxClass::NonVat;
    if (line.vat) {
      bill_line.tax_class = line.vat->tax_class;
      bill_line.tax_rate_bps = static_cast<std::int32_t>(line.vat->rate_bps.value_or(0));
      bill_line.price_includes_vat = line.cost_includes_vat;
      // The VAT given by the caller goes in as an override, so the line check demands the reason
      // when the amount differs from the computed one.
      bill_line.vat_override = line.vat->vat;
      bill_line.override_note = line.vat->override_reason;
    }
    // The stock location is booked as the branch dimension of the line.
    bill_line.dims.branch_id = line.location_id;
    bill_line.batch_no = line.batch_no;
    bill_line.expiry_date = line.expiry_date;
    BillInput input;
    input.contact_id = line.contact_id;
    input.issue_date = line.date;
    input.notes = line.note;
    input.lines.push_back(std::move(bill_line));
    const Bill draft = TAVORO_TRY(create_bill(books, input));
    const Bill bill = TAVORO_TRY(issue_bill_command(books, draft.id, IssueBillOptions{}));
    // A bill an approval policy holds has no entry yet, and the goods are not in.
    if (!bill.entry_id) return std::unexpected(core::approval_required());
    return *bill.entry_id;
  }
};

}  // namespace

const StockSupplierSide& purchases_stock_supplier_side() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const PurchasesStockSupplierSide kSide;
  return kSide;
}

}  // namespace tavoro::db
