/*
 * Turns a stock movement entered by hand into postings, and refuses it when the input, the item or
 * an approval policy does not allow it. The JSON is read into a StockMoveInput, check_adjustment
 * settles it into an Adjustment, and post_stock_adjustment writes it as a supplier bill, a
 * purchase with VAT or a plain movement. Counts, audit records and the movement are written inside
 * one transaction, and the approval check runs there too, after the movement is recorded. Supplier
 * postings go through a shared pointer that install_stock_supplier_side must set first.
 */
#include "db/stock/adjust/stock_adjustment.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/account_role.hpp"
#include "core/arg_record.hpp"
#include "core/line_amount.hpp"
#include "core/result.hpp"
#include "db/approvals/journal_approvals.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/business_profile.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/money/vat_lines.hpp"
#include "db/stock/stock_args.hpp"
#include "db/stock/stock_rows.hpp"
#include "db/stock/value/stock_value.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditStockOversell{"stock.oversell", kAuditOpen};
const AuditAction kAuditStockBackdated{"stock.backdated", kAuditOpen};

// Both limits are compared with the size of the string in bytes, before trimming, so text with
// accented letters reaches them with fewer characters than plain ASCII.
constexpr std::size_t kNoteBytes = 4'096;
constexpr std::size_t kSupplierBytes = 200;

constexpr auto as_input_kind = core::as_word<StockMoveInputKind, kStockMoveInputKindWords>;
constexpr auto as_vat_tax_class = core::as_word<core::TaxClass, core::kTaxClassWords>;

struct MoveDims {
  std::optional<std::string> branch_id;
  std::optional<std::string> department_id;
  std::optional<std::string> project_id;
};

constexpr auto record_fields(core::RecordTag<MoveDims>) {
  using R = MoveDims;
  return core::fields(core::member<&R::branch_id, core::as_identifier>("branchId"),
                      core::member<&R::department_id, core::as_identifier>("departmentId"),
                      core::member<&R::project_id, core::as_identifier>("projectId"));
}

// Only the class has a default. A missing amount stays empty, which leaves it to be worked out
// from the rate, and is different from an amount of 0.
struct VatMembers {
  core::TaxClass tax_class = core::TaxClass::Standard;
  std::optional<std::int32_t> rate_bps;
  std::optional<core::Amount> vat;
  std::optional<std::string> override_reason;
};

constexpr auto record_fields(core::RecordTag<VatMembers>) {
  using R = VatMembers;
  return core::list_fields(core::member<&R::tax_class, as_vat_tax_class>("class"),
                           core::member<&R::rate_bps, core::as_int<std::int32_t>>("rateBps"),
                           core::member<&R::vat, core::as_amount>("vat"),
                           core::member<&R::override_reason, core::as_text>("overrideReason"));
}

// StockMoveInput as the walk reads it, its nested records in their own shapes.
struct MoveInputMembers {
  std::optional<std::string> location_id;
  std::optional<MoveDims> dims;
  std::string item_id;
  std::string date;
  StockMoveInputKind kind = StockMoveInputKind::Purchase;
  // For a count this is the quantity found on the shelf, not the change; check_adjustment works
  // out the change.
  double quantity = 0;
  std::optional<core::Amount> unit_cost;
  std::optional<bool> cost_includes_vat;
  std::optional<std::string> paid_from_account_id;
  std::optional<std::string> supplier;
  std::optional<std::string> contact_id;
  std::optional<bool> confirm_oversell;
  std::optional<std::string> note;
  std::optional<bool> etims;
  std::optional<VatMembers> vat;
  std::optional<std::string> batch_no;
  std::optional<std::string> expiry_date;
  std::optional<std::string> batch_id;
  std::optional<std::string> batch_note;
};

// A new input field needs three edits: a member in the struct, an entry in this list with its JSON
// name, and a copy in read_stock_move_input. Without the last one the value is read and then
// dropped.
constexpr auto record_fields(core::RecordTag<MoveInputMembers>) {
  using R = MoveInputMembers;
  return core::list_fields(
      core::member<&R::location_id, core::as_identifier>("locationId"),
      core::member<&R::dims, core::as_record<MoveDims>>("dims"),
      core::member<&R::item_id, core::as_identifier>("itemId"),
      core::member<&R::date, core::as_date>("date"), core::member<&R::kind, as_input_kind>("kind"),
      core::member<&R::quantity, as_stock_number>("quantity"),
      core::member<&R::unit_cost, core::as_amount>("unitCost"),
      core::member<&R::cost_includes_vat, core::as_bool>("costIncludesVat"),
      core::member<&R::paid_from_account_id, core::as_identifier>("paidFromAccountId"),
      core::member<&R::supplier, core::as_text>("supplier"),
      core::member<&R::contact_id, core::as_identifier>("contactId"),
      core::member<&R::confirm_oversell, core::as_bool>("confirmOversell"),
      core::member<&R::note, core::as_text>("note"),
      core::member<&R::etims, core::as_bool>("etims"),
      core::member<&R::vat, core::as_record<VatMembers>>("vat"),
      core::member<&R::batch_no, core::as_text>("batchNo"),
      core::member<&R::expiry_date, core::as_date>("expiryDate"),
      core::member<&R::batch_id, core::as_identifier>("batchId"),
      core::member<&R::batch_note, core::as_text>("batchNote"));
}

// Not owned, and null until install_stock_supplier_side runs. The posting functions that can be
// reached without a supplier check it first; post_stock_bill relies on its caller, which found the
// supplier through it.
const StockSupplierSide* g_supplier_side = nullptr;

// Always an error. Callers return it directly, or wrap it in TAVORO_TRY where the function returns
// another result type.
core::Status refuse_adjustment(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// This test decides whether a supplier's name is kept, whether VAT is accepted, and whether
// Payables is the account used when none is given.
bool is_supplier_kind(StockMoveKind kind) {
  return kind == StockMoveKind::Purchase || kind == StockMoveKind::Import ||
         kind == StockMoveKind::ReturnOut;
}

// Count has no kind of its own, because its direction depends on what was held. check_adjustment
// settles counts and revaluations itself and calls this only for the other kinds, so the last
// return is just the fallback.
StockMoveKind movement_kind(StockMoveInputKind kind) {
  switch (kind) {
    case StockMoveInputKind::Purchase:
      return StockMoveKind::Purchase;
    case StockMoveInputKind::Import:
      return StockMoveKind::Import;
    case StockMoveInputKind::ReturnIn:
      return StockMoveKind::ReturnIn;
    case StockMoveInputKind::ReturnOut:
      return StockMoveKind::ReturnOut;
    case StockMoveInputKind::Discard:
      return StockMoveKind::Discard;
    case StockMoveInputKind::Revalue:
      return StockMoveKind::Revalue;
    case StockMoveInputKind::Count:
      break;
  }
  return StockMoveKind::AdjustIn;
}

// Everything the checks settle, handed to the write.
struct Adjustment {
  StockItem item;
  core::Dims dims;
  std::string location;
  StockMoveKind kind = StockMoveKind::AdjustIn;
  // Always a magnitude, with the direction carried by the kind: three units missing are AdjustOut
  // with 3, not -3. It stays 0 for a revaluation.
  double quantity = 0;
  std::optional<double> counted;  // the quantity a count found
  core::Amount unit_cost = 0;
  std::optional<std::string> supplier;
  std::optional<std::string> paid_from;
  // True when the chosen account is Payables itself, which means the goods are owed for rather
  // than paid.
  bool paid_from_payables = false;
  std::optional<std::string> note;
  std::optional<std::string> backdated_from;  // the latest movement date before this one
  std::optional<PendingBatchChoice> batch;
  // The VAT the goods carry, and whether the unit cost includes it; `own_vat`
  // when the input gave it rather than the item's latest purchase.
  std::optional<core::VatIncluded> vat;
  bool cost_includes_vat = false;
  bool own_vat = false;
};

// The VAT of the item's latest purchase that carried VAT, which goods returned
// to the supplier without a VAT of their own carry back.
core::Result<std::optional<core::VatIncluded>> latest_purchase_vat(BooksContext& books,
                                                                   std::string_view item_id) {
  // The latest is taken by sequence, the order of recording, and not by movement date. Purchases
  // with zero VAT are skipped, so an older one that carried VAT can be the one found.
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT v.tax_class,v.rate_bps FROM stock_moves m JOIN entry_vat v ON "
                      "v.entry_id=m.entry_id AND v.kind='purchase' WHERE m.item_id=? AND m.kind IN "
                      "('purchase','import') AND v.vat>0 ORDER BY m.seq DESC LIMIT 1",
                      {std::string(item_id)}));
  if (!row) return std::nullopt;
  const std::string word = TAVORO_TRY(row_string(*row, "tax_class"));
  const std::optional<core::TaxClass> tax_class = core::parse_tax_class(word);
  if (!tax_class) return std::unexpected(core::storage_error());
  // The VAT amount is left unset, since the earlier purchase may have had another quantity; only
  // its class and rate carry over.
  core::VatIncluded vat;
  vat.tax_class = *tax_class;
  vat.rate_bps = TAVORO_TRY(row_int(*row, "rate_bps"));
  return vat;
}

// Stores the quantity found, not the difference: with 10 held and 7 counted the row says 7, while
// the movement takes out 3.
core::Status insert_stock_count(BooksContext& books, std::string_view location,
                                std::string_view item_id, std::string_view date, double counted) {
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO stock_counts(location_id,id,item_id,date,quantity,"
      "created_at) VALUES(?,?,?,?,?,?)",
      {std::string(location), id, std::string(item_id), std::string(date), counted, now}));
  return {};
}

core::Status check_supplier_and_money(const StockMoveInput& input, const Adjustment& adjustment) {
  if (is_supplier_kind(adjustment.kind)) {
    // A contact id names the supplier by itself, so neither a supplier text nor an account is
    // needed with it.
    if (input.contact_id) return {};
    if (!adjustment.paid_from && !adjustment.supplier) {
      return refuse_adjustment(adjustment.kind == StockMoveKind::ReturnOut
                                   ? "Choose the supplier, or the account the refund went into"
                                   : "Choose where the money came from, or the supplier you owe");
    }
    // Choosing Payables as the account says that money is owed, so it still needs someone to owe
    // it to. A purchase paid from a bank account passes without a supplier.
    if (adjustment.paid_from_payables && !adjustment.supplier) {
      return refuse_adjustment("Choose the supplier you owe");
    }
    return {};
  }
  // Discards, customer returns, counts and revaluations have no supplier to owe, so Payables is
  // refused for them outright.
  if (adjustment.paid_from_payables) return refuse_adjustment("Choose the supplier you owe");
  return {};
}

// The steps before anything is written. None when the item keeps no quantity,
// or the count matched and was kept.
core::Result<std::optional<Adjustment>> check_adjustment(BooksContext& books,
                                                         const StockMoveInput& input) {
  Adjustment adjustment;
  core::Dims dims = input.dims;
  // An explicit location wins over the branch in the dimensions. It has to be set before
  // stock_location_dims, whose result supplies the branch used as the location in everything that
  // follows.
  if (input.location_id) dims.branch = input.location_id;
  adjustment.dims = TAVORO_TRY(stock_location_dims(books, std::move(dims)));
  adjustment.location = *adjustment.dims.branch;
  TAVORO_TRY(check_lock_date(books, input.date));
  adjustment.item = TAVORO_TRY(get_stock_item(books, input.item_id));
  const StockItem& item = adjustment.item;
  if (item.archived)
    TAVORO_TRY(refuse_adjustment("Unarchive this item before recording a movement"));
  // This comes after the lock date and archive checks, so a movement on a closed date or an
  // archived item is refused even when the item keeps no quantity.
  if (!item.track_quantity) return std::nullopt;
  const double quantity = TAVORO_TRY(core::parse_quantity(input.quantity));
  if (input.kind == StockMoveInputKind::Count) {
    // The quantity held is read at this location and as at the input date, so a backdated count is
    // compared with the stock of that day.
    const double held =
        TAVORO_TRY(quantity_at_location(books, item.id, adjustment.location, input.date));
    // Rounding removes floating-point residue, so that a matching count compares equal to 0. With
    // 10 held, 7 counted gives -3 and becomes AdjustOut 3, while 12 counted gives AdjustIn 2.
    const double difference = round3(quantity - held);
    if (difference == 0) {
      // A matching count is still kept as a record. It is written here because returning none
      // tells the caller there is nothing to post.
      TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) {
        return insert_stock_count(inner, adjustment.location, item.id, input.date, quantity);
      }));
      return std::nullopt;
    }
    adjustment.kind = difference > 0 ? StockMoveKind::AdjustIn : StockMoveKind::AdjustOut;
    adjustment.quantity = std::fabs(difference);
    adjustment.counted = quantity;
  } else if (input.kind == StockMoveInputKind::Revalue) {
    // The quantity stays 0, which is why the quantity and oversell checks below leave revaluations
    // out.
    adjustment.kind = StockMoveKind::Revalue;
    if (input.paid_from_account_id) {
      TAVORO_TRY(refuse_adjustment("Change cost always goes to Stock adjustments"));
    }
  } else {
    adjustment.kind = movement_kind(input.kind);
    adjustment.quantity = quantity;
  }
  if (adjustment.kind != StockMoveKind::Revalue) {
    if (adjustment.quantity <= 0) TAVORO_TRY(refuse_adjustment("Enter a quantity above zero"));
    const bool outbound = adjustment.kind == StockMoveKind::ReturnOut ||
                          adjustment.kind == StockMoveKind::Discard ||
                          adjustment.kind == StockMoveKind::AdjustOut;
    // Taking exactly what is there passes: 5 out of 5 needs nothing, 6 out of 5 needs the caller's
    // confirmation or a profile that allows negative stock. The profile is read only when that
    // answer depends on it.
    if (outbound && adjustment.quantity > item.quantity &&
        !input.confirm_oversell.value_or(false)) {
      const BusinessProfile profile = TAVORO_TRY(get_business_profile(books));
      if (!profile.allow_negative_stock) {
        return std::unexpected(core::stock_confirmation_required());
      }
    }
  }
  // Without a cost in the input the item's current cost applies. Zero is accepted, and matters
  // later because free goods do not make a bill.
  adjustment.unit_cost = input.unit_cost.value_or(item.cost);
  if (adjustment.unit_cost < 0) TAVORO_TRY(refuse_adjustment("Enter a cost of zero or more"));
  if (input.note) TAVORO_TRY(core::check_text_length(input.note->size(), kNoteBytes));
  if (input.supplier) TAVORO_TRY(core::check_text_length(input.supplier->size(), kSupplierBytes));
  // Other kinds drop the supplier text silently, though its length has already been checked.
  if (is_supplier_kind(adjustment.kind)) adjustment.supplier = trim_optional_text(input.supplier);
  if (input.paid_from_account_id) {
    const Account account = TAVORO_TRY(get_active_account(books, *input.paid_from_account_id));
    adjustment.paid_from = account.id;
    adjustment.paid_from_payables = account.role == core::AccountRole::Payables;
  }
  // Needs the supplier, the account and the Payables flag settled above, so it cannot move up.
  TAVORO_TRY(check_supplier_and_money(input, adjustment));
  adjustment.note = trim_optional_text(input.note);
  if (adjustment.kind == StockMoveKind::Revalue && !adjustment.note) {
    adjustment.note = "Cost changed";
  }
  if (input.vat) {
    if (!is_supplier_kind(adjustment.kind)) {
      TAVORO_TRY(refuse_adjustment("VAT applies to stock you buy. Record it on the purchase"));
    }
    adjustment.vat = core::VatIncluded{input.vat->tax_class, input.vat->rate_bps.value_or(0),
                                       input.vat->vat, input.vat->override_reason};
    // A cost typed in by the user is taken to include VAT unless the input says otherwise; the
    // item's own cost, used when none was typed, is taken to be without it.
    adjustment.cost_includes_vat = input.cost_includes_vat.value_or(input.unit_cost.has_value());
    adjustment.own_vat = true;
  } else if (adjustment.kind == StockMoveKind::ReturnOut) {
    // The cost is treated as net here, because cost_includes_vat stays false, so the VAT is added
    // on top. If no earlier purchase carried VAT, the return posts as a plain movement.
    adjustment.vat = TAVORO_TRY(latest_purchase_vat(books, item.id));
  }
  // Dates are text in year-month-day form, so comparing the strings compares the days. A movement
  // on the same day as the latest one is not backdated.
  if (item.last_move_date && *item.last_move_date > input.date) {
    adjustment.backdated_from = item.last_move_date;
  }
  // Depends on the final kind, so a count must already have become AdjustIn or AdjustOut.
  adjustment.batch = TAVORO_TRY(batch_choice_for_line(
      item, adjustment.kind, input.batch_no, input.expiry_date, input.batch_id, input.batch_note));
  return adjustment;
}

// The supplier side hands back a journal entry, while callers need a movement id. The lowest
// sequence is the first movement of that entry; an entry without one is a storage error.
core::Result<std::string> first_move_of_entry(BooksContext& books, const std::string& entry_id) {
  const SqlValue id = TAVORO_TRY(
      query_scalar(books.connection,
                   "SELECT id FROM stock_moves WHERE entry_id=? ORDER BY seq LIMIT 1", {entry_id}));
  const auto* text = std::get_if<std::string>(&id);
  if (!text) return std::unexpected(core::storage_error());
  return *text;
}

// Goods bought or returned with VAT post as a purchase of one stock line: the
// gross splits into the net, which prices the goods, and the VAT.
core::Result<std::string> post_stock_with_vat(BooksContext& books, const Adjustment& adjustment,
                                              const NewStockMove& move,
                                              const std::string& counter) {
  if (!g_supplier_side) return std::unexpected(core::storage_error());
  const core::VatIncluded& vat = *adjustment.vat;
  const std::int64_t rate = vat.rate_bps.value_or(0);
  const double q = move.quantity;
  // Ten units at 100 give 1,000. If that cost excludes VAT at 1,600 basis points, 160 is added and
  // the gross is 1,160; if it includes VAT, the gross stays 1,000 and the VAT is taken out of it.
  core::Amount gross = TAVORO_TRY(core::line_amount(q, move.unit_cost));
  if (!adjustment.cost_includes_vat) {
    const core::Amount added = TAVORO_TRY(core::apply_rate_bps(gross, rate));
    gross = TAVORO_TRY(core::add_amounts(gross, added));
  }
  const core::CheckedVat checked = TAVORO_TRY(core::check_vat_amount(gross, vat, rate));
  StockPurchaseLine line;
  line.date = move.date;
  line.memo = "Stock: " + adjustment.item.name + (move.note ? ": " + *move.note : "");
  line.note = move.note;
  line.dims = move.dims;
  line.counter_account_id = counter;
  line.contact_id = move.contact_id;
  line.etims = move.etims;
  line.kind = move.kind;
  line.item_id = adjustment.item.id;
  line.quantity = q;
  // The division is safe from zero because check_adjustment refuses such quantities for the kinds
  // that carry VAT. The net travels separately since the rounded unit cost may not multiply back:
  // 1,000 over 3 units gives 333, and 3 times 333 is 999.
  line.unit_cost = TAVORO_TRY(round_to_safe_integer(static_cast<double>(checked.net) / q));
  line.net = checked.net;
  line.vat = checked.vat;
  line.rate_bps = checked.rate_bps;
  line.tax_class = checked.tax_class;
  const std::string entry_id = TAVORO_TRY(g_supplier_side->post_stock_purchase(books, line));
  const std::string id = TAVORO_TRY(first_move_of_entry(books, entry_id));
  // VAT carried back from an earlier purchase was not entered by the user, so there is no override
  // to record.
  if (adjustment.own_vat) {
    TAVORO_TRY(record_vat_override(books, entry_id, gross, vat, rate, checked.vat));
  }
  return id;
}

// Goods bought on a supplier's credit become a bill, so the debt is paid in a
// payment run like every other and the supplier's invoice has a home. The
// bill's note is the movement's, which names the supplier in the stock history.
core::Result<std::string> post_stock_bill(BooksContext& books, const StockMoveInput& input,
                                          const Adjustment& adjustment,
                                          const StockSupplier& supplier, const NewStockMove& move) {
  // Unit cost and VAT are handed over unsplit, together with the flag that says whether one
  // includes the other.
  StockBillLine line;
  line.contact_id = supplier.id;
  line.date = input.date;
  line.note = move.note;
  line.location_id = adjustment.location;
  line.item_id = adjustment.item.id;
  line.description = adjustment.item.name;
  line.quantity = adjustment.quantity;
  line.unit_cost = adjustment.unit_cost;
  if (adjustment.own_vat) line.vat = adjustment.vat;
  line.cost_includes_vat = adjustment.cost_includes_vat;
  line.batch_no = trim_optional_text(input.batch_no);
  // An expiry date is passed on only with a batch number that is still there after trimming.
  if (line.batch_no) line.expiry_date = input.expiry_date;
  const std::string entry_id = TAVORO_TRY(g_supplier_side->post_stock_bill(books, line));
  // A bill reports its goods to eTIMS only with a supplier's eTIMS purchase; goods
  // brought in by hand are reported as the movement asked.
  if (move.etims) {
    // The null test leaves alone any state the bill has already given its movements.
    TAVORO_TRY(sql_execute(books.connection,
                           "UPDATE stock_moves SET etims_state='pending' WHERE entry_id=? AND "
                           "etims_state IS NULL",
                           {entry_id}));
  }
  return first_move_of_entry(books, entry_id);
}

core::Result<std::string> post_stock_adjustment(BooksContext& books, const StockMoveInput& input,
                                                const Adjustment& adjustment) {
  std::optional<StockSupplier> supplier;
  // The supplier may be created here, so this must run inside the write transaction that
  // record_stock_adjustment opens.
  if (is_supplier_kind(adjustment.kind) && (input.contact_id || adjustment.supplier)) {
    if (!g_supplier_side) return std::unexpected(core::storage_error());
    supplier = TAVORO_TRY(
        g_supplier_side->find_or_create_supplier(books, input.contact_id, adjustment.supplier));
  }
  std::optional<std::string> memo = adjustment.note;
  // The movement's note starts with the supplier's name, followed by a colon and the user's note
  // if there is one.
  if (supplier) memo = supplier->name + (adjustment.note ? ": " + *adjustment.note : "");
  std::string counter;
  bool owed = false;
  // The other side of the posting, in order of preference: the account the user chose, Payables
  // for supplier kinds, cost of sales for goods a customer returns, and Stock adjustments for the
  // rest.
  if (adjustment.paid_from) {
    counter = *adjustment.paid_from;
    owed = adjustment.paid_from_payables;
  } else if (is_supplier_kind(adjustment.kind)) {
    counter = TAVORO_TRY(stock_role_account(books, core::AccountRole::Payables));
    owed = true;
  } else if (adjustment.kind == StockMoveKind::ReturnIn) {
    counter = TAVORO_TRY(cost_of_sales_account_for_item(books, adjustment.item));
  } else {
    counter = TAVORO_TRY(stock_role_account(books, core::AccountRole::StockAdjustments));
  }
  NewStockMove move;
  move.dims = adjustment.dims;
  move.date = input.date;
  move.quantity = adjustment.quantity;
  move.unit_cost = adjustment.unit_cost;
  move.note = memo;
  // The contact goes on the movement only when money is owed; goods paid for at once keep the
  // supplier just in the note.
  if (owed && supplier) move.contact_id = supplier->id;
  move.etims = input.etims.value_or(false);
  move.kind = adjustment.kind;
  std::string id;
  // Goods that cost nothing leave nothing owed, so no bill.
  if (owed && supplier && adjustment.kind == StockMoveKind::Purchase && adjustment.unit_cost > 0) {
    // Only purchases become bills. An import or a return that is owed goes on to the VAT or plain
    // posting, with Payables as its counter account.
    id = TAVORO_TRY(post_stock_bill(books, input, adjustment, *supplier, move));
  } else if (adjustment.vat) {
    id = TAVORO_TRY(post_stock_with_vat(books, adjustment, move, counter));
  } else {
    id = TAVORO_TRY(record_stock_move(books, adjustment.item, move, counter));
  }
  // Set only for a count that differed, as a matching one was stored during the checks.
  if (adjustment.counted) {
    TAVORO_TRY(insert_stock_count(books, adjustment.location, adjustment.item.id, input.date,
                                  *adjustment.counted));
  }
  // Follows the confirmation in the input, without comparing quantities again.
  if (input.confirm_oversell.value_or(false)) {
    core::Json detail = core::Json::object();
    detail["movementId"] = id;
    detail["note"] = memo ? core::Json(*memo) : core::Json(nullptr);
    TAVORO_TRY(write_audit_log(books, kAuditStockOversell, detail));
  }
  if (adjustment.backdated_from) {
    core::Json detail = core::Json::object();
    detail["movementId"] = id;
    detail["date"] = input.date;
    detail["latest"] = *adjustment.backdated_from;
    TAVORO_TRY(write_audit_log(books, kAuditStockBackdated, detail));
  }
  return id;
}

}  // namespace

void install_stock_supplier_side(const StockSupplierSide& side) {
  // Keeps the address and not a copy, so the object must outlive every later movement. A second
  // call replaces the first.
  g_supplier_side = &side;
}

core::Result<StockMoveInput> read_stock_move_input(const core::Json& argument) {
  // Reading checks each field's form only; rules that need the books, such as the lock date or the
  // item's state, wait for check_adjustment.
  MoveInputMembers read = TAVORO_TRY(core::read_checked_record<MoveInputMembers>(argument));
  StockMoveInput input;
  input.location_id = std::move(read.location_id);
  if (read.dims) {
    input.dims = core::Dims{std::move(read.dims->branch_id), std::move(read.dims->department_id),
                            std::move(read.dims->project_id)};
  }
  input.item_id = std::move(read.item_id);
  input.date = std::move(read.date);
  input.kind = read.kind;
  input.quantity = read.quantity;
  input.unit_cost = read.unit_cost;
  input.cost_includes_vat = read.cost_includes_vat;
  input.paid_from_account_id = std::move(read.paid_from_account_id);
  input.supplier = std::move(read.supplier);
  input.contact_id = std::move(read.contact_id);
  input.confirm_oversell = read.confirm_oversell;
  input.note = std::move(read.note);
  input.etims = read.etims;
  if (read.vat) {
    input.vat = VatIncluded{read.vat->tax_class, read.vat->rate_bps, read.vat->vat,
                            std::move(read.vat->override_reason)};
  }
  input.batch_no = std::move(read.batch_no);
  input.expiry_date = std::move(read.expiry_date);
  input.batch_id = std::move(read.batch_id);
  input.batch_note = std::move(read.batch_note);
  return input;
}

// The checks run before this function's own transaction opens. When record_manual_stock_move calls
// it, they already run inside the outer one and see the same state as the write.
core::Result<std::optional<StockMove>> record_stock_adjustment(BooksContext& books,
                                                               const StockMoveInput& input) {
  const std::optional<Adjustment> adjustment = TAVORO_TRY(check_adjustment(books, input));
  if (!adjustment) return std::nullopt;
  std::string id;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    std::vector<PendingBatchChoice> choices;
    if (adjustment->batch) choices.push_back(*adjustment->batch);
    // The scope must live until posting is done, because the batch choice reaches the movement
    // through it and not as an argument.
    const PendingBatchScope scope(inner, std::move(choices));
    id = TAVORO_TRY(post_stock_adjustment(inner, input, *adjustment));
    return {};
  }));
  // Read back by id, so the caller gets the movement as stored, whichever of the three postings
  // made it.
  const StockMove move = TAVORO_TRY(get_stock_move(books, id));
  return move;
}

// Works out the value an approval policy weighs, always without a sign. A revaluation counts the
// change in cost over the stock held before: 20 units going from 50 to 65 give 300, and negative
// stock counts as 0. Other movements are quantity times cost, so 3 units discarded at 100 also
// give 300.
core::Result<core::Amount> stock_adjustment_amount(const StockMove& move, const StockItem& before) {
  if (move.kind == StockMoveKind::Revalue) {
    const core::Amount change =
        move.unit_cost > before.cost ? move.unit_cost - before.cost : before.cost - move.unit_cost;
    return core::line_amount(std::max(before.quantity, 0.0), change);
  }
  return core::line_amount(std::fabs(move.quantity), move.unit_cost);
}

core::Result<std::optional<StockMove>> record_manual_stock_move(BooksContext& books,
                                                                const StockMoveInput& input) {
  // The adjustments an approval policy can hold: counts, changes of cost and
  // discards that no paying account stands behind.
  const bool gated = input.kind == StockMoveInputKind::Count ||
                     input.kind == StockMoveInputKind::Revalue ||
                     (input.kind == StockMoveInputKind::Discard && !input.paid_from_account_id);
  std::optional<StockMove> recorded;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // The policy weighs the change against the item as this write finds it:
    // read before the lock, another writer's move could shrink it below the limit.
    std::optional<StockItem> before;
    if (gated) before = TAVORO_TRY(get_stock_item(inner, input.item_id));
    recorded = TAVORO_TRY(record_stock_adjustment(inner, input));
    // A matching count or an item without quantities changes no value, so there is nothing to
    // approve.
    if (!recorded || !before) return {};
    const core::Amount amount = TAVORO_TRY(stock_adjustment_amount(*recorded, *before));
    // The amount is known only once the movement is recorded, so the policy is looked up
    // afterwards. Returning the error from inside the transaction is what makes the whole write
    // fail, movement included.
    const std::optional<ApprovalPolicyRef> policy =
        TAVORO_TRY(find_approval_policy(inner, "stock_adjustment", amount, recorded->dims.branch));
    if (policy) return std::unexpected(core::approval_required());
    return {};
  }));
  return recorded;
}

}  // namespace tavoro::db
