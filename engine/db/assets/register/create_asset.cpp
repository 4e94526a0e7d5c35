// Registration of an asset (bought from a funding account, bought on a bill
// line, or brought in with the opening balances), the two writes every asset
// movement is made of (its entry and its events), the guard against taking
// back what later movements build on, and the reversal of an asset entry.
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/assets/asset_rules.hpp"
#include "db/assets/assets.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/hr_links/employee_exists.hpp"
#include "db/purchases_links/purchase_documents.hpp"

namespace tavoro::core {

// Neither key is optional; a note that is present but blank is refused later, in
// reverse_asset_entry.
constexpr auto record_fields(RecordTag<db::AssetUndo>) {
  using U = db::AssetUndo;
  return list_fields(member<&U::entry_id, as_text>("entryId"), member<&U::note, as_text>("note"));
}

}  // namespace tavoro::core

namespace tavoro::db {
namespace {

// These limits count bytes and not characters, so a name in a script of several bytes a letter
// reaches them sooner.
constexpr std::size_t kMostAssetNameBytes = 256;
constexpr std::size_t kMostTagBytes = 64;
constexpr std::string_view kBoughtBeforeTheBooks =
    "This asset was bought before your books start. Add it as owned before your books start";
constexpr std::string_view kLaterMovementsInJournal =
    "Undo later asset movements before replacing this bill";

// Set by install_asset_bill_side and null until then, in which case registering against a bill
// line fails with an internal error while other registrations still work.
const AssetBillSide* g_bill_side = nullptr;

// What registration settled before its write.
struct Registration {
  // Not always what the caller sent: check_bill_line fills in the branch from the bill's line when
  // none was given, so later steps must read this copy.
  AssetInput input;
  AssetClass policy;
  core::Amount residual = 0;
  std::string posting_date;
  // Stays empty for an asset bought on a bill line, where no entry is posted and no account is
  // needed.
  std::optional<std::string> funding_account;
  // When set, register_asset hangs the asset on the bill's entry instead of posting one, and
  // check_bill_line has made sure that the line has an entry id.
  std::optional<AssetBillLine> bill_line;
};

core::Status check_text_limit(const std::optional<std::string>& text) {
  if (text && text->size() > kMostAssetTextBytes) return refuse_asset(core::kTextTooLong);
  return {};
}

// The people list is HR's; a holder who has left stays a person of the list,
// but no new asset is put in their hands.
core::Status check_custodian(BooksContext& books, const std::optional<std::string>& custodian) {
  if (!custodian) return {};
  const std::string today = TAVORO_TRY(books_today(books));
  // The answer has three states: empty for someone not on the people list, false for someone who
  // has left, true for someone working. The day tested is today, not the acquisition date, so an
  // old asset can be registered only to a present employee.
  const std::optional<bool> works = TAVORO_TRY(employee_works_on(books, *custodian, today));
  if (!works) return refuse_asset("Choose who holds this asset from your people list");
  if (!*works) return refuse_asset(kCustodianLeft);
  return {};
}

// Needs the class already in r.policy and a bill line reference in the input, which is read
// without a further test. It changes `r`: it may set the branch and, last, it stores the line.
core::Status check_bill_line(BooksContext& books, Registration& r) {
  const AssetInput& in = r.input;
  if (in.opening) return refuse_asset("Opening assets cannot link to a bill line");
  if (g_bill_side == nullptr) return std::unexpected(core::internal_error("asset bill side"));
  const std::optional<AssetBillLine> line =
      TAVORO_TRY(g_bill_side->bill_line(books, *in.bill_line_reference));
  if (!line) return refuse_asset("Bill line not found");
  if (!line->recorded) return refuse_asset("Record the bill before adding its asset");
  // The match is exact, so 100001 against a line of 100000 is refused. The bill's entry has
  // already booked the line's net amount to its account on its issue date, and any difference
  // would make the register disagree with the journal.
  const bool fits = line->account_id == r.policy.cost_account && !line->has_item &&
                    line->net == in.cost && line->issue_date == in.acquisition_date;
  if (!fits)
    return refuse_asset("Use the bill line's asset account, net cost and acquisition date");
  // A branch left out is no conflict and is taken from the line just below; only a different
  // branch is refused. Moving the asset afterwards needs a transfer, which has its own event.
  if (in.branch && in.branch != line->branch) {
    return refuse_asset("Use the bill line's branch for acquisition, then record a transfer");
  }
  if (!in.branch) r.input.branch = line->branch;
  // A recorded bill should have its entry. Without one there is nothing to hang the asset on, and
  // register_asset reads this id unconditionally.
  if (!line->entry_id) return std::unexpected(core::storage_error());
  const std::vector<Asset> assets = TAVORO_TRY(list_assets(books));
  for (const Asset& asset : assets) {
    if (asset.input.bill_line_reference == in.bill_line_reference) {
      return refuse_asset("This bill line is already registered as an asset");
    }
  }
  r.bill_line = line;
  return {};
}

core::Status check_posting_date(BooksContext& books, Registration& r) {
  const AssetInput& in = r.input;
  if (in.opening) {
    const Company company = TAVORO_TRY(require_company(books));
    if (!company.start_date) return std::unexpected(core::storage_error());
    // Opening assets are posted on the day before the books start: a start of 2024-01-01 gives
    // 2023-12-31. They must arrive depreciated through exactly that day, leaving neither a gap nor
    // an overlap with the runs that follow.
    r.posting_date = TAVORO_TRY(core::add_days(*company.start_date, -1));
    if (in.depreciated_to != r.posting_date) {
      return refuse_asset("Opening assets must be depreciated through the day before books start");
    }
  } else {
    if (in.opening_depreciation != 0 || in.depreciated_to) {
      return refuse_asset("Use opening balance for an imported register");
    }
    // Depreciation runs go month by month from the earliest acquisition, and
    // no run can be recorded before the books start: a purchase dated there
    // would block every run to come.
    const Company company = TAVORO_TRY(require_company(books));
    if (company.start_date && in.acquisition_date < *company.start_date) {
      return refuse_asset(kBoughtBeforeTheBooks);
    }
    r.posting_date = in.acquisition_date;
  }
  // This can fail only for an opening asset, one acquired after the day before the books start; a
  // purchase has just been given its acquisition date as its posting date.
  if (in.acquisition_date > r.posting_date) {
    return refuse_asset("Check the acquisition and depreciated-to dates");
  }
  TAVORO_TRY(check_lock_date(books, r.posting_date));
  const std::vector<DepreciationRun> runs = TAVORO_TRY(depreciation_run_months(books));
  for (const DepreciationRun& run : runs) {
    // A run dated on or after the posting date was worked out without this asset. With a run of
    // 2024-02-29 standing, a purchase of 2024-02-10 has to wait until it is undone; runs already
    // undone do not count.
    if (!run.undone && run.preview.date >= r.posting_date) {
      return refuse_asset("Undo depreciation runs on or after the acquisition date first");
    }
  }
  return {};
}

core::Status check_funding(BooksContext& books, Registration& r) {
  // The bill's entry already credits the supplier's side, so a funding account sent along with a
  // bill line is neither checked nor used.
  if (r.bill_line) return {};
  if (r.input.opening) {
    // Opening assets are set against the opening balances account, whatever funding account the
    // input names.
    const Account opening = TAVORO_TRY(account_for_role(books, core::AccountRole::OpeningBalances));
    r.funding_account = opening.id;
  } else {
    if (!r.input.funding_account) return refuse_asset("Choose a funding account");
    r.funding_account = r.input.funding_account;
  }
  // Funding from the cost account would make the entry cancel itself there: +100000 and -100000 on
  // one account, leaving no cost on the books while the register shows 100000.
  if (r.funding_account == r.policy.cost_account ||
      r.funding_account == r.policy.accumulated_account) {
    return refuse_asset(
        "Choose a funding account separate from asset cost and accumulated depreciation");
  }
  return {};
}

// Every check of registration, in order; nothing is written.
core::Result<Registration> check_registration(BooksContext& books, const AssetInput& input) {
  Registration r;
  r.input = input;
  if (input.name.size() > kMostAssetNameBytes) return refuse_asset(core::kTextTooLong);
  if (trim_white_space(input.name).empty()) return refuse_asset("Enter an asset name");
  TAVORO_TRY(check_custodian(books, input.custodian_employee));
  for (const auto* text : {&input.branch, &input.custodian_employee, &input.serial, &input.notes,
                           &input.bill_line_reference}) {
    TAVORO_TRY(check_text_limit(*text));
  }
  const std::vector<AssetClass> classes =
      TAVORO_TRY(list_asset_classes(books, std::vector<std::string>{input.class_id}));
  const auto found = std::ranges::find(classes, std::optional(input.class_id), &AssetClass::id);
  if (found == classes.end()) return refuse_asset("Asset class not found");
  r.policy = *found;
  // Has to follow the class lookup, since the line's account is compared with the class's cost
  // account, and to come before the branch check below, since it may supply the branch.
  if (input.bill_line_reference) TAVORO_TRY(check_bill_line(books, r));
  core::Dims dims;
  // Taken from `r.input` and not from `input`, so a branch copied from the bill's line is checked
  // as well.
  dims.branch = r.input.branch;
  TAVORO_TRY(check_dimension_ids(books, dims));
  // An entered residual of 0 is kept as 0; only a missing one is worked out from the class. At 500
  // basis points a cost of 100000 gives 5000.
  if (input.residual) {
    r.residual = *input.residual;
  } else {
    r.residual =
        TAVORO_TRY(allocate_amount(input.cost, r.policy.residual_bps, core::kBasisPointsWhole));
  }
  // Opening depreciation may take the asset down to its residual and no further: a cost of 100000
  // with a residual of 5000 allows at most 95000. The earlier tests stop the expression before the
  // subtraction if cost or residual is out of range.
  const bool amounts_fit = input.cost >= 1 && r.residual >= 0 && r.residual <= input.cost &&
                           input.opening_depreciation >= 0 &&
                           input.opening_depreciation <= input.cost - r.residual;
  if (!amounts_fit) return refuse_asset("Check cost, residual and opening depreciation");
  TAVORO_TRY(check_posting_date(books, r));
  TAVORO_TRY(check_funding(books, r));
  return r;
}

core::Result<bool> tag_taken(BooksContext& books, std::string_view tag) {
  const auto row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT 1 FROM assets WHERE tag=?", {std::string(tag)}));
  return row.has_value();
}

// The number is padded to five digits but never cut: 7 gives AST-00007, 123456 gives AST-123456,
// and with series "B" 7 gives AST-B-00007. The buffer has room for the longest 64-bit number.
std::string numbered_tag(std::string_view series, std::uint64_t number) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%05llu", static_cast<unsigned long long>(number));
  if (series.empty()) return "AST-" + std::string(digits);
  return "AST-" + std::string(series) + "-" + digits;
}

// The next free automatic tag of this device's series; its number is recorded
// so it is never given again, even after its asset is reversed.
core::Result<std::string> next_asset_tag(BooksContext& books) {
  const std::optional<SyncState> state = TAVORO_TRY(read_sync_state(books));
  const std::string series = state ? state->series : std::string();
  // Each series has its own counter, and the series is also part of the tag, so devices with
  // different series do not hand out the same one. Without sync state the series is empty.
  const std::string key = "asset_seq:" + series;
  const std::optional<std::string> stored = TAVORO_TRY(get_meta_value(books, key));
  std::uint64_t number = 0;
  if (stored) {
    std::uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(stored->data(), stored->data() + stored->size(), value);
    // The whole stored text must be a number that fits 32 bits. Something like "12x" is a storage
    // error, since starting again from a guess could give out a tag twice.
    if (error != std::errc() || end != stored->data() + stored->size() || stored->empty()) {
      return std::unexpected(core::storage_error());
    }
    number = value;
  }
  std::string tag;
  bool taken = false;
  // Steps over tags that someone typed by hand. With 7 stored and AST-00008 already taken, the
  // loop ends at 9, and 9 is what gets stored.
  do {
    ++number;
    // The counter is wider than the limit, so passing it is noticed instead of wrapping to 0, and
    // the number saved can still be read back by the 32-bit parse above.
    if (number > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(core::storage_error());
    }
    tag = numbered_tag(series, number);
    taken = TAVORO_TRY(tag_taken(books, tag));
  } while (taken);
  TAVORO_TRY(set_meta_value(books, key, std::to_string(number)));
  return tag;
}

core::Result<std::string> register_tag(BooksContext& books, const std::optional<std::string>& tag) {
  if (!tag) return next_asset_tag(books);
  if (tag->size() > kMostTagBytes) return refuse_asset(core::kTextTooLong);
  // Trimming is only for this test; a typed tag is looked up and stored exactly as given, spaces
  // included.
  if (trim_white_space(*tag).empty()) return refuse_asset("Enter an asset tag");
  const bool taken = TAVORO_TRY(tag_taken(books, *tag));
  if (taken) return refuse_asset("This asset tag is already registered");
  return *tag;
}

// The write of a registration, inside the caller's write.
core::Result<Asset> register_asset(BooksContext& books, const Registration& r) {
  const std::string register_key = TAVORO_TRY(register_document_key());
  std::vector<std::string> keys{register_key};
  if (r.bill_line) {
    const std::string bill_key =
        TAVORO_TRY(claim_doc_by_kind(ClaimKind::Bill, r.bill_line->bill_id));
    // The bill is claimed together with the register because the asset now depends on it: a void
    // of that bill and this registration touch the same document.
    keys.push_back(bill_key);
  }
  TAVORO_TRY(claim_documents(books, std::move(keys), "asset_acquisition",
                             core::Json{{"name", r.input.name}}));
  Asset asset;
  // Tag and id come before the JSON is made, because both are stored inside it as well as in their
  // own columns.
  asset.tag = TAVORO_TRY(register_tag(books, r.input.tag));
  asset.id = TAVORO_TRY(new_id(books));
  asset.input = r.input;
  asset.policy = r.policy;
  asset.residual = r.residual;
  asset.posting_date = r.posting_date;
  const std::string data = TAVORO_TRY(compact_json_text(asset_json(asset)));
  // The custodian also gets a column of its own, which read_assets uses for an asset that has
  // never been handed over.
  TAVORO_TRY(sql_execute(
      books.connection, "INSERT INTO assets(id,tag,data,custodian_employee_id) VALUES(?,?,?,?)",
      {asset.id, asset.tag, data, sql_optional_text(asset.input.custodian_employee)}));
  std::string entry_id;
  if (r.bill_line) {
    const JournalEntry entry = TAVORO_TRY(get_entry(books, *r.bill_line->entry_id));
    entry_id = entry.meta.id;
  } else {
    const AssetInput& in = asset.input;
    // The three amounts always sum to zero. For a cost of 100000 with 30000 already depreciated
    // they are +100000, -30000 and -70000. A new purchase has no opening depreciation, and
    // post_asset_entry drops that zero line.
    const AssetPostingLine lines[] = {
        {r.policy.cost_account, in.branch, in.cost},
        {r.policy.accumulated_account, in.branch, -in.opening_depreciation},
        {*r.funding_account, in.branch, -(in.cost - in.opening_depreciation)},
    };
    const JournalEntry entry = TAVORO_TRY(post_asset_entry(
        books, asset.posting_date, "Acquire " + asset.tag,
        in.opening ? core::EntrySource::Opening : core::EntrySource::Manual, lines));
    entry_id = entry.meta.id;
  }
  // This event is what gives the asset its cost in the register; the `assets` row alone would be
  // derived as reversed with zero amounts. Depreciation is written as a positive figure here,
  // opposite in sign to its journal line.
  TAVORO_TRY(insert_asset_event(books, asset.id, entry_id, "addition", asset.input.branch,
                                asset.input.cost, asset.input.opening_depreciation));
  return asset;
}

core::Result<core::Json> create_asset_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const AssetInput input = TAVORO_TRY(read_asset_input_arg(argument_at(args, 0)));
  const Asset asset = TAVORO_TRY(create_asset(books, input));
  return asset_json(asset);
}

core::Result<core::Json> undo_asset_entry_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const AssetUndo undo = TAVORO_TRY(core::read_checked_record<AssetUndo>(argument_at(args, 0)));
  const JournalEntry reversal = TAVORO_TRY(reverse_asset_entry(books, undo));
  return serialize_entry(reversal);
}

core::Result<std::vector<std::string>> assets_of_entry(BooksContext& books,
                                                       std::string_view entry_id) {
  std::vector<std::string> ids;
  TAVORO_TRY(query_each_column_row(
      books.connection, "SELECT DISTINCT asset_id FROM asset_events WHERE entry_id=?",
      {std::string(entry_id)}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        std::string id = TAVORO_TRY(owned_text(row, 0));
        ids.push_back(std::move(id));
        return RowFlow::Continue;
      }));
  return ids;
}

}  // namespace

void install_asset_bill_side(const AssetBillSide& side) {
  // Keeps the address and not a copy, so the object passed in must live as long as assets can be
  // registered.
  g_bill_side = &side;
}

// Tells whether a live movement of the asset was posted after the given place in the journal.
// Sequence follows posting and not dates, so this catches what later_asset_movements_guard cannot:
// movements on the same date and, when no date is given, back-dated ones.
core::Result<bool> asset_moved_after_seq(BooksContext& books, std::string_view asset_id,
                                         std::int64_t seq, std::optional<std::string> same_date) {
  std::string sql =
      "SELECT 1 FROM asset_events v JOIN entries e ON e.id=v.entry_id JOIN entry_state s ON "
      "s.entry_id=e.id WHERE v.asset_id=?1 AND e.seq>?2 AND s.live=1";
  std::vector<SqlValue> params{std::string(asset_id), seq};
  // The condition and its parameter are added together, as a bound value without its placeholder
  // would not match the statement.
  if (same_date) {
    sql += " AND e.date=?3";
    params.emplace_back(std::move(*same_date));
  }
  const auto row = TAVORO_TRY(query_first_row(books.connection, sql, params));
  return row.has_value();
}

core::Result<Asset> create_asset(BooksContext& books, const AssetInput& input) {
  std::optional<Asset> made;
  // The checks run inside the same write as the inserts, so the free tag, the unregistered bill
  // line and the open date they found still hold when the rows are written.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const Registration r = TAVORO_TRY(check_registration(inner, input));
    made = TAVORO_TRY(register_asset(inner, r));
    return {};
  }));
  // Filled whenever this line is reached, since a failure inside the write has already returned.
  return std::move(*made);
}

core::Json asset_posting_line_json(const AssetPostingLine& line) {
  return core::Json{{"accountId", line.account_id},
                    {"branch", line.branch ? core::Json(*line.branch) : core::Json(nullptr)},
                    {"amount", line.amount}};
}

core::Result<JournalEntry> post_asset_entry(BooksContext& books, std::string_view date,
                                            std::string_view memo, core::EntrySource source,
                                            std::span<const AssetPostingLine> lines) {
  EntryDraft draft;
  draft.date = std::string(date);
  draft.memo = std::string(memo);
  draft.source = source;
  draft.source_ref = "assets";
  for (const AssetPostingLine& line : lines) {
    // Zero lines are left out, so callers can list every account of a movement without testing
    // which amounts are in use.
    if (line.amount == 0) continue;
    core::JournalLine posted;
    posted.account_id = line.account_id;
    posted.amount = line.amount;
    posted.dims.branch = line.branch;
    draft.lines.push_back(std::move(posted));
  }
  return post_entry(books, std::move(draft));
}

// Adds the event and nothing more: it does not compare the amounts with the entry. Callers must
// run it in the same write as the entry, and spell `kind` as effect_of reads it, since a misspelt
// one would still count its amounts but change no branch or status.
core::Status insert_asset_event(BooksContext& books, std::string_view asset_id,
                                std::string_view entry_id, std::string_view kind,
                                const std::optional<std::string>& branch, core::Amount cost,
                                core::Amount depreciation) {
  const std::string id = TAVORO_TRY(new_id(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO asset_events(id,asset_id,entry_id,kind,branch,cost,"
                         "depreciation) VALUES(?,?,?,?,?,?,?)",
                         {id, std::string(asset_id), std::string(entry_id), std::string(kind),
                          sql_optional_text(branch), cost, depreciation}));
  return {};
}

core::Status later_asset_movements_guard(BooksContext& books, std::string_view asset_id,
                                         std::string_view date) {
  const auto row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 FROM asset_events v JOIN entries e ON e.id=v.entry_id JOIN entry_state s ON "
      "s.entry_id=e.id WHERE v.asset_id=? AND e.date>? AND s.live=1",
      {std::string(asset_id), std::string(date)}));
  if (row) return refuse_asset(kLaterMovements);
  return {};
}

core::Result<JournalEntry> reverse_asset_entry(BooksContext& books, const AssetUndo& undo) {
  TAVORO_TRY(check_asset_note(undo.note, "Explain the reversal"));
  std::optional<JournalEntry> posted;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const JournalEntry entry = TAVORO_TRY(get_entry(inner, undo.entry_id));
    // Asked before the other refusals, so that someone trying to undo a bill's acquisition is sent
    // to the bill, the one place where it can be reversed.
    const bool purchase_owned = TAVORO_TRY(entry_of_purchase_document(inner, undo.entry_id));
    if (purchase_owned) {
      return refuse_asset("Void or replace the bill to reverse this acquisition");
    }
    const std::vector<std::string> assets = TAVORO_TRY(assets_of_entry(inner, undo.entry_id));
    const bool reversed = TAVORO_TRY(entry_is_reversed(inner, undo.entry_id));
    // An entry without asset events is refused here too, so this method cannot be used to reverse
    // ordinary journal entries.
    if (assets.empty() || reversed) {
      return refuse_asset("Choose an asset entry that has not been reversed");
    }
    // The reversal is posted on the entry's own date, so that date is the one that must still be
    // open.
    TAVORO_TRY(check_lock_date(inner, entry.draft.date));
    // One asset with a later movement stops the whole undo, because an entry is reversed as a
    // unit. Together the two tests cover later dates and later postings on the same date; a
    // movement posted afterwards but dated earlier does not stop it.
    for (const std::string& asset_id : assets) {
      TAVORO_TRY(later_asset_movements_guard(inner, asset_id, entry.draft.date));
      const bool moved =
          TAVORO_TRY(asset_moved_after_seq(inner, asset_id, entry.meta.seq, entry.draft.date));
      if (moved) {
        return refuse_asset(kLaterMovements);
      }
    }
    const std::string entry_key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Entry, undo.entry_id));
    const std::string register_key = TAVORO_TRY(register_document_key());
    TAVORO_TRY(claim_documents(inner, {entry_key, register_key}, "asset_undo",
                               core::Json{{"entry", undo.entry_id}, {"note", undo.note}}));
    // Dated as the original, the reversal brings the entry's weight to 0 from its first day, so no
    // date shows the undone movement.
    EntryDraft draft = TAVORO_TRY(core::reversal_entry(entry, entry.draft.date, undo.note));
    posted = TAVORO_TRY(post_entry(inner, std::move(draft)));
    TAVORO_TRY(unmatch_reversed_entry(inner, journal_match_release(), entry));
    return {};
  }));
  return std::move(*posted);
}

// The counterpart of the guards in reverse_asset_entry for an entry that another document
// reverses, such as a bill's. It belongs inside that document's write, since it adds to its claim.
// An entry with no assets passes and claims nothing.
core::Status check_entry_assets_reversible(BooksContext& books, std::string_view entry_id) {
  const JournalEntry entry = TAVORO_TRY(get_entry(books, entry_id));
  const std::vector<std::string> assets = TAVORO_TRY(assets_of_entry(books, entry_id));
  for (const std::string& asset_id : assets) {
    TAVORO_TRY(later_asset_movements_guard(books, asset_id, entry.draft.date));
    const bool moved =
        TAVORO_TRY(asset_moved_after_seq(books, asset_id, entry.meta.seq, std::nullopt));
    if (moved) return refuse_asset(kLaterMovementsInJournal);
    const std::string register_key = TAVORO_TRY(register_document_key());
    // Adds the register to the claim already being made, so a void that takes an asset with it
    // also counts as a change of the register.
    TAVORO_TRY(add_claim_doc(books, register_key));
  }
  return {};
}

BindingTable asset_registration_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"createAsset", create_asset_body},
      {"undoAssetEntry", undo_asset_entry_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
