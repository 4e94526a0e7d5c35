// The driver of one change set from the business's other devices. It runs as the
// body of one write, with capture off so nothing it writes is sent back out: each
// change goes through the per-table rules inside a savepoint of its own, and a
// change the books refuse is recorded and counted instead of failing the set.
// Journal entries, claims and the stock documents are the exception: a gap there
// would leave the books disagreeing with the other devices, so any error of
// theirs fails the whole set. A row recording a consequence whose cause is not
// here waits aside (and so does a row that names it) until a set brings it.
#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "core/local_meta_keys.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/base/write_transaction.hpp"
#include "db/sync/apply/apply.hpp"
#include "db/sync/conflicts/record_refusal.hpp"

namespace tavoro::db {
namespace {

bool applied_without_savepoint(std::string_view table) {
  return table == "doc_claims" || table == "claim_docs" || table == "claim_losses" ||
         table == "stock_transfers" || table == "stock_transfer_events" ||
         table == "location_documents" || table == "stock_moves";
}

// Errors that are the change's own fault: the change is refused, the set goes on.
bool is_refusal(const core::EngineError& error) {
  const std::string& code = core::error_code(error);
  return code == "INVALID_INPUT" || code == "CONSTRAINT" || code == "RECORD_KEPT" ||
         code == "INVALID_AMOUNT" || code == "INVALID_DATE" || code == "MISSING_VALUE" ||
         code == "TOO_LARGE";
}

struct BatchCollections {
  std::set<std::string> claim_ids;    // the set's own claims, for the claim node rule
  std::set<std::string> lost_claims;  // claims the set's losses take back
  std::set<std::string> invoices;
  std::set<std::string> stock_items;
  std::set<std::string> employees;
  std::set<std::string> xr_records;  // whose row or history the set changes
  bool unique_values = false;        // a record or a unique claim changed
};

// The extension record an arriving change of its row or history belongs to.
std::optional<std::string> changed_xr_record(const SyncOp& change) {
  if (change.tbl == "xr_records") {
    if (const auto* id = std::get_if<std::string>(&change.pk.front())) return *id;
  }
  if (change.tbl != "xr_transitions" || !change.cols) return std::nullopt;
  for (const auto& [column, value] : *change.cols) {
    const auto* text = std::get_if<std::string>(&value);
    if (column == "record_id" && text != nullptr) return *text;
  }
  return std::nullopt;
}

// The extension an arriving install event belongs to, when it names one.
std::optional<std::string> install_event_extension(const SyncOp& change) {
  if (change.op != 'i' || change.tbl != "ext_install_events" || !change.cols) return std::nullopt;
  for (const auto& [column, value] : *change.cols) {
    const auto* text = std::get_if<std::string>(&value);
    if (column == "ext_id" && text != nullptr) return *text;
  }
  return std::nullopt;
}

core::Status rename_duplicates(BooksContext& ctx) {
  const std::vector<RowMap> dimensions = TAVORO_TRY(query_all_rows(
      ctx.connection,
      "SELECT id,kind,code FROM dimensions d WHERE EXISTS(SELECT 1 FROM dimensions o WHERE "
      "o.kind=d.kind AND o.code=d.code AND o.id<d.id) ORDER BY kind,code,id"));
  for (const RowMap& row : dimensions) {
    const std::string_view id_text = TAVORO_TRY(row_str(row, "id"));
    const std::string id(id_text);
    const std::string_view code_text = TAVORO_TRY(row_str(row, "code"));
    const std::string code(code_text);
    const std::string renamed = suffixed_value(code, id, 64);
    TAVORO_TRY(
        sql_execute(ctx.connection, "UPDATE dimensions SET code=? WHERE id=?", {renamed, id}));
    TAVORO_TRY(record_rename_conflict(ctx, "dimensions", id, code, renamed));
  }
  const std::vector<RowMap> items = TAVORO_TRY(query_all_rows(
      ctx.connection,
      "SELECT id,key,name FROM stock_items s WHERE EXISTS(SELECT 1 FROM stock_items o WHERE "
      "o.key=s.key AND o.id<s.id) ORDER BY key,id"));
  for (const RowMap& row : items) {
    const std::string_view id_text = TAVORO_TRY(row_str(row, "id"));
    const std::string id(id_text);
    const std::string_view name_text = TAVORO_TRY(row_str(row, "name"));
    const std::string name(name_text);
    const std::string renamed = suffixed_value(name, id, 200);
    TAVORO_TRY(sql_execute(ctx.connection, "UPDATE stock_items SET key=?,name=? WHERE id=?",
                           {renamed, renamed, id}));
    TAVORO_TRY(record_rename_conflict(ctx, "stock_items", id, name, renamed));
  }
  return {};
}

core::Status take_claim_rulings(BooksContext& ctx, std::span<const SyncClaim> claims) {
  for (const SyncClaim& claim : claims) TAVORO_TRY(take_accepted_claim(ctx, claim));
  return {};
}

constexpr std::string_view kFiscalQueue = "etims_outbox";
constexpr std::string_view kSecondSaleDocument =
    "This invoice's sale is queued for KRA on this device as well, and your devices have not "
    "yet agreed which of the two KRA gets";

// A peer's sale document of an invoice that has a sale document of another id
// here: two devices queued the invoice apart, and one of the two claims on it
// loses. Until the loser gives its document up, the other waits aside.
core::Result<bool> second_sale_document(BooksContext& ctx, const SyncOp& change) {
  const auto* id = std::get_if<std::string>(&change.pk.front());
  if (id == nullptr || !change.cols) return false;
  const SyncValue* kind = nullptr;
  const SyncValue* invoice = nullptr;
  for (const auto& [name, value] : *change.cols) {
    if (name == "kind") kind = &value;
    if (name == "invoice_id") invoice = &value;
  }
  const auto* kind_text = kind ? std::get_if<std::string>(kind) : nullptr;
  const auto* invoice_text = invoice ? std::get_if<std::string>(invoice) : nullptr;
  if (kind_text == nullptr || *kind_text != "sale" || invoice_text == nullptr) return false;
  const SqlValue other = TAVORO_TRY(query_scalar(
      ctx.connection, "SELECT 1 FROM etims_outbox WHERE invoice_id=? AND kind='sale' AND id<>?",
      {*invoice_text, *id}));
  return !std::holds_alternative<std::monostate>(other);
}

struct BatchRun {
  BooksContext& ctx;
  const SyncApplyServices& services;
  const SyncApplyInput& input;
  SyncApplyResult result;
  BatchCollections collections;
  core::SyncClock clock;
  std::map<std::string, std::vector<const SyncOp*>, std::less<>> entry_lines;
  std::map<std::string, std::vector<SyncedColumn>, std::less<>> columns;
  // The set's changes kept aside for their cause, by table and key.
  std::set<std::pair<std::string, std::string>> held;
  // What the set's markers say a held document released.
  SetReleases releases;
  // Whether any change waits aside here, so a change of its row waits with it.
  bool any_held = false;

  // The lines of each entry, and the claims whose losses the set carries.
  void index_set() {
    static const SyncTable& losses = *synced_table("claim_losses");
    static const SyncTable& lines = *synced_table("entry_lines");
    for (const SyncOp& change : input.changes) {
      index_release(change);
      if (change.tbl == losses.name && change.op == 'i' && is_readable_change(losses, change)) {
        if (const auto* id = std::get_if<std::string>(&change.pk.front()))
          collections.lost_claims.insert(*id);
      }
      if (change.tbl != lines.name || change.op != 'i' || !is_readable_change(lines, change))
        continue;
      if (const auto* id = std::get_if<std::string>(&change.pk.front()))
        entry_lines[*id].push_back(&change);
    }
  }

  // The held journal an entry was posted for, the entry a movement posts and
  // the held count a movement recorded, as the set's own rows say them.
  void index_release(const SyncOp& change) {
    if (change.op == 'd' || !change.cols || change.pk.empty()) return;
    const auto* id = std::get_if<std::string>(&change.pk.front());
    if (id == nullptr) return;
    const auto column = [&change](std::string_view name) -> std::string {
      for (const auto& [named, value] : *change.cols) {
        const auto* text = std::get_if<std::string>(&value);
        if (named == name && text != nullptr) return *text;
      }
      return {};
    };
    if (change.op == 'u') {
      if (change.tbl != "stock_moves") return;
      if (std::string request = column("request_id"); !request.empty()) {
        releases.request_of_issue[*id] = std::move(request);
        releases.issue_txns.insert(change.txn);
      }
      return;
    }
    if (change.tbl == "approval_journal_postings") {
      releases.journal_of_entry[*id] = column("doc_id");
    } else if (change.tbl == "stock_moves") {
      if (std::string entry = column("entry_id"); !entry.empty())
        releases.move_of_entry[std::move(entry)] = &change;
    } else if (change.tbl == "stock_adjustment_results") {
      if (std::string move = column("move_id"); !move.empty())
        releases.request_of_move[std::move(move)] = column("doc_id");
      if (std::string claim = column("claim_id"); !claim.empty())
        releases.count_claims.insert(std::move(claim));
    } else if (change.tbl == "credit_note_request_results") {
      if (std::string note = column("result_id"); !note.empty())
        releases.request_of_credit_note[std::move(note)] = column("doc_id");
    } else if (change.tbl == "credit_notes") {
      if (std::string entry = column("entry_id"); !entry.empty())
        releases.credit_note_of_entry[std::move(entry)] = &change;
    } else if (change.tbl == "entries") {
      std::string claim = column("claim_id");
      if (column("source") == "invoice")
        releases.invoice_refs_of_claim.emplace(claim, column("source_ref"));
      if (!claim.empty()) releases.claim_of_entry[*id] = std::move(claim);
    } else if (change.tbl == "approval_submissions") {
      releases.submissions.insert(*id);
    }
  }

  core::Status refuse(const SyncOp& change) {
    auto key_json = change_key_json(change.pk);
    if (!key_json) return std::unexpected(core::storage_error());
    TAVORO_TRY(record_refused_change(ctx, change, *key_json));
    ++result.rejected;
    ++result.skipped;
    return {};
  }

  // Kept aside, not applied: counted as rejected unless a later change of the
  // set brings its cause.
  core::Status hold(const SyncOp& change, std::string_view reason,
                    std::span<const SyncOp* const> with = {}) {
    auto key_json = change_key_json(change.pk);
    if (!key_json) return std::unexpected(core::storage_error());
    TAVORO_TRY(record_held_change(ctx, change, *key_json, reason, with));
    held.emplace(change.tbl, *key_json);
    any_held = true;
    return {};
  }

  // A change of a row this device does not hold yet whose earlier change waits
  // aside: applied now it would name no row (an update) or race the one kept.
  core::Result<bool> follows_held_row(const SyncTable& table, const SyncOp& change) {
    if (!any_held) return false;
    auto key_json = change_key_json(change.pk);
    if (!key_json) return std::unexpected(core::storage_error());
    const SqlValue waiting = TAVORO_TRY(query_scalar(
        ctx.connection,
        "SELECT 1 FROM ext_quarantine WHERE table_name=? AND pk_json=? AND change_json IS NOT "
        "NULL",
        {change.tbl, *key_json}));
    if (std::holds_alternative<std::monostate>(waiting)) return false;
    const bool here = TAVORO_TRY(row_held_here(table, change));
    return !here;
  }

  core::Result<bool> row_held_here(const SyncTable& table, const SyncOp& change) {
    std::string clause;
    for (std::size_t i = 0; i < table.key_columns.size(); ++i) {
      if (i > 0) clause += " AND ";
      clause += quote_identifier(table.key_columns[i]) + "=?";
    }
    const std::vector<SqlValue> key(change.pk.begin(), change.pk.end());
    const SqlValue found = TAVORO_TRY(query_scalar(
        ctx.connection, "SELECT 1 FROM " + quote_identifier(table.name) + " WHERE " + clause, key));
    return !std::holds_alternative<std::monostate>(found);
  }

  // Why a peer's change of a row that changes may not go in yet: a status an
  // approval decides without its decision here, or a stock count a held
  // document or a policy here holds.
  // A row written under a claim that lost is taken back on every device by
  // what the loss brings with it, so it goes in as it came.
  core::Result<bool> under_lost_claim(const SyncOp& change) {
    if (!change.cols) return false;
    for (const auto& [column, value] : *change.cols) {
      const auto* claim = std::get_if<std::string>(&value);
      if (column != "claim_id" || claim == nullptr) continue;
      if (collections.lost_claims.contains(*claim)) return true;
      const SqlValue standing = TAVORO_TRY(query_scalar(
          ctx.connection, "SELECT 1 FROM doc_claims WHERE id=? AND standing='lost'", {*claim}));
      return !std::holds_alternative<std::monostate>(standing);
    }
    return false;
  }

  core::Result<std::optional<std::string>> released_entry_waits(
      const SyncOp& change, std::span<const SyncOp* const> lines) {
    const bool lost = TAVORO_TRY(under_lost_claim(change));
    if (lost) return std::optional<std::string>();
    return check_released_entry(ctx, services, releases, change, lines);
  }

  core::Result<std::optional<std::string>> decision_missing(const SyncTable& table,
                                                            const SyncOp& change) {
    if (table.name == "stock_moves") {
      const bool lost = TAVORO_TRY(under_lost_claim(change));
      if (lost) return std::optional<std::string>();
    }
    if (may_decide_status(table.name))
      return check_decided_status(ctx, services, releases, table, change);
    if (table.name == "stock_moves") return check_released_move(ctx, services, releases, change);
    if (table.name == "credit_notes")
      return check_released_credit_note(ctx, services, releases, change);
    return std::optional<std::string>();
  }

  // Whether the change names, by one of its table's foreign keys, a row that
  // waits aside: it then waits with it instead of being refused.
  core::Result<bool> names_held_row(const SyncOp& change) {
    if (change.op != 'i' || !change.cols) return false;
    const SqlValue any = TAVORO_TRY(query_scalar(
        ctx.connection, "SELECT 1 FROM ext_quarantine WHERE change_json IS NOT NULL LIMIT 1"));
    if (std::holds_alternative<std::monostate>(any)) return false;
    const std::vector<RowMap> keys = TAVORO_TRY(
        query_all_rows(ctx.connection,
                       "SELECT \"table\" AS parent,\"from\" AS col FROM pragma_foreign_key_list(?)",
                       {change.tbl}));
    for (const RowMap& key : keys) {
      const std::string parent = TAVORO_TRY(row_string(key, "parent"));
      const std::string column = TAVORO_TRY(row_string(key, "col"));
      for (const auto& [name, value] : *change.cols) {
        if (name != column || std::holds_alternative<std::monostate>(value)) continue;
        auto key_json = change_key_json(std::span<const SyncValue>(&value, 1));
        if (!key_json) return std::unexpected(core::storage_error());
        const SqlValue waiting = TAVORO_TRY(query_scalar(
            ctx.connection,
            "SELECT 1 FROM ext_quarantine WHERE table_name=? AND pk_json=? AND change_json IS "
            "NOT NULL",
            {parent, *key_json}));
        if (!std::holds_alternative<std::monostate>(waiting)) return true;
      }
    }
    return false;
  }

  core::Status count(bool applied) {
    ++(applied ? result.applied : result.skipped);
    return {};
  }

  void note_leave_change(const SyncOp& change) {
    const auto* key = std::get_if<std::string>(&change.pk.front());
    if (key == nullptr) return;
    if (change.tbl == "holidays") result.holiday_dates.insert(*key);
    if (change.tbl == "leave_requests") result.leave_requests.insert(*key);
    if (change.tbl != "leave_ledger" || !change.cols) return;
    for (const auto& [column, value] : *change.cols) {
      const auto* text = std::get_if<std::string>(&value);
      if (column == "source_id" && text != nullptr) result.leave_requests.insert(*text);
    }
  }

  // The requests whose leave a claim the set says lost had booked.
  core::Status note_lost_leave() {
    for (const std::string& claim : collections.lost_claims) {
      const std::vector<RowMap> rows = TAVORO_TRY(
          query_all_rows(ctx.connection,
                         "SELECT substr(doc,7) AS request FROM claim_docs WHERE claim_id=? AND "
                         "substr(doc,1,6)='leave:'",
                         {claim}));
      for (const RowMap& row : rows) {
        std::string request = TAVORO_TRY(row_string(row, "request"));
        result.leave_requests.insert(std::move(request));
      }
    }
    return {};
  }

  core::Status apply_one(const SyncOp& change) {
    const SyncTable* table = synced_table(change.tbl);
    if (table == nullptr || !is_readable_change(*table, change)) {
      ++result.skipped;
      return record_unreadable_change(ctx, change);
    }
    // A row written once travels only as its insert: no local write changes or
    // removes it, so an update or delete from a peer is forged and refused.
    if (change.op != 'i' && !table->mutable_rows) return refuse(change);
    note_leave_change(change);
    if (change.tbl == "entry_lines") return count(false);
    if (change.tbl == "meta") {
      if (const auto* key = std::get_if<std::string>(&change.pk.front());
          key != nullptr && core::local_only_meta_key(*key))
        return count(false);
    }
    core::observe_hlc(clock, change.hlc, static_cast<std::uint64_t>(input.now_ms));
    if (change.op == 'i' && is_checked_extension_table(change.tbl)) {
      const std::optional<std::string> reason =
          TAVORO_TRY(check_extension_change(ctx, services, *table, change));
      if (reason) {
        TAVORO_TRY(quarantine_change(ctx, change.tbl, change.pk, *reason, change.hlc));
        ++result.rejected;
        return {};
      }
    }

    if (change.op == 'i' && change.tbl == "claim_losses") {
      const std::optional<std::string> reason = TAVORO_TRY(check_peer_loss(ctx, change));
      if (reason) return refuse(change);
    }
    if (change.op == 'i' && is_run_table(change.tbl)) {
      // Neither copy replaces the other: the one here stays, the other is
      // kept aside with words, where the person sees the two disagree.
      const bool differs = TAVORO_TRY(differs_from_held_copy(ctx, *table, change));
      if (differs) {
        auto key_json = change_key_json(change.pk);
        if (!key_json) return std::unexpected(core::storage_error());
        TAVORO_TRY(quarantine_change(ctx, change.tbl, change.pk, kDifferingCopy, change.hlc));
        TAVORO_TRY(record_refused_change(ctx, change, *key_json, kDifferingCopy));
        ++result.rejected;
        ++result.skipped;
        return {};
      }
      const std::optional<std::string> reason =
          TAVORO_TRY(check_run_change(ctx, services, *table, change));
      if (reason) return refuse(change);
    }

    if (change.tbl == kFiscalQueue) {
      auto key_json = change_key_json(change.pk);
      if (!key_json) return std::unexpected(core::storage_error());
      // A removed document's insert kept aside never goes in.
      if (change.op == 'd') TAVORO_TRY(clear_held_change(ctx, change.tbl, *key_json));
      if (change.op == 'i') {
        const bool second = TAVORO_TRY(second_sale_document(ctx, change));
        if (second) return hold(change, kSecondSaleDocument);
      }
    }

    if (change.op == 'i' && needs_cause_check(*table)) {
      const std::optional<std::string> reason =
          TAVORO_TRY(check_synced_cause(ctx, services, *table, change));
      if (reason) return hold(change, *reason);
    }
    if (table->mutable_rows) {
      const bool follows = TAVORO_TRY(follows_held_row(*table, change));
      if (follows) return hold(change, "Follows a change of its row that is kept aside");
    }
    if (change.tbl != "entries") {
      const std::optional<std::string> reason = TAVORO_TRY(decision_missing(*table, change));
      if (reason) return hold(change, *reason);
    }

    if (std::optional<std::string> record = changed_xr_record(change))
      collections.xr_records.insert(std::move(*record));
    if (change.tbl == "xr_records" || change.tbl == "xr_unique") collections.unique_values = true;
    if (change.tbl == "entries") {
      std::span<const SyncOp* const> lines;
      if (const auto* id = std::get_if<std::string>(&change.pk.front())) {
        const auto found = entry_lines.find(*id);
        if (found != entry_lines.end()) lines = found->second;
      }
      const std::optional<std::string> reason = TAVORO_TRY(released_entry_waits(change, lines));
      if (reason) {
        TAVORO_TRY(check_whole_synced_entry(change, lines));
        return hold(change, *reason, lines);
      }
      const bool posted =
          TAVORO_TRY(post_synced_entry(ctx, services, change, lines, collections.lost_claims));
      return count(posted);
    }
    ChangeTargets targets = change_targets();
    if (applied_without_savepoint(change.tbl)) {
      const bool applied = TAVORO_TRY(apply_sync_change(ctx, services, *table, change, targets));
      return count(applied);
    }
    const std::optional<bool> applied = TAVORO_TRY(apply_in_savepoint(*table, change, targets));
    if (applied) {
      if (*applied) TAVORO_TRY(take_task_postings(change));
      return count(*applied);
    }
    const bool waits = TAVORO_TRY(names_held_row(change));
    if (waits) return hold(change, "Names a row that is kept aside itself");
    // A value the writer replaced before the set left it may name a row that
    // never travelled (made and removed in between, so the outbox sent
    // neither): the later change that replaces it is the row's state.
    if (overwritten_later(change)) {
      ++result.superseded;
      return count(false);
    }
    return refuse(change);
  }

  // True when a later change of the set removes the row or sets every column
  // the update sets.
  bool overwritten_later(const SyncOp& change) const {
    if (change.op != 'u' || !change.cols) return false;
    for (const SyncOp& later : input.changes) {
      if (later.tbl != change.tbl || later.pk != change.pk || later.hlc <= change.hlc) continue;
      if (later.op == 'd') return true;
      if (later.op != 'u' || !later.cols) continue;
      const bool covers = std::ranges::all_of(*change.cols, [&later](const auto& column) {
        return std::ranges::any_of(
            *later.cols, [&column](const auto& other) { return other.first == column.first; });
      });
      if (covers) return true;
    }
    return false;
  }

  // The change through the per-table rules inside a savepoint of its own: none
  // when the books refuse it (and nothing of it stays).
  core::Result<std::optional<bool>> apply_in_savepoint(const SyncTable& table, const SyncOp& change,
                                                       ChangeTargets targets) {
    std::uint64_t superseded = 0;
    targets.superseded = &superseded;
    TAVORO_TRY(sql_execute_batch(ctx.connection, "SAVEPOINT tavoro_write"));
    auto applied = apply_sync_change(ctx, services, table, change, targets);
    core::Status released =
        applied ? sql_execute_batch(ctx.connection, "RELEASE tavoro_write") : core::Status{};
    if (applied && released) {
      result.superseded += superseded;
      if (change.op == 'i' && (!table.mutable_rows || change.tbl == kFiscalQueue)) {
        auto key_json = change_key_json(change.pk);
        if (!key_json) return std::unexpected(core::storage_error());
        TAVORO_TRY(clear_held_change(ctx, change.tbl, *key_json));
      }
      return std::optional<bool>(*applied);
    }
    core::EngineError error = applied ? released.error() : applied.error();
    const auto undone =
        sql_execute_batch(ctx.connection, "ROLLBACK TO tavoro_write; RELEASE tavoro_write");
    if (!undone) return std::unexpected(undone.error());
    if (!is_refusal(error)) return std::unexpected(error);
    return std::optional<bool>();
  }

  ChangeTargets change_targets() {
    return ChangeTargets{
        &columns,           &collections.claim_ids, &collections.invoices, &collections.stock_items,
        &result.superseded, &collections.employees};
  }

  // One kept change tried again: true when it went in.
  core::Result<bool> apply_held_change(const SyncOp& change) {
    const SyncTable* table = synced_table(change.tbl);
    if (table == nullptr || !is_readable_change(*table, change))
      return std::unexpected(core::storage_error());
    if (needs_cause_check(*table)) {
      const std::optional<std::string> reason =
          TAVORO_TRY(check_synced_cause(ctx, services, *table, change));
      if (reason) return false;
    }
    const std::optional<std::string> reason = TAVORO_TRY(decision_missing(*table, change));
    if (reason) return false;
    const std::optional<bool> applied =
        TAVORO_TRY(apply_in_savepoint(*table, change, change_targets()));
    return applied.has_value();
  }

  // A kept entry, with the lines it was kept with, posted once what released it
  // stands here.
  core::Result<bool> apply_held_entry(const SyncOp& entry, std::span<const SyncOp> lines) {
    std::vector<const SyncOp*> kept;
    for (const SyncOp& line : lines) kept.push_back(&line);
    const std::optional<std::string> reason = TAVORO_TRY(released_entry_waits(entry, kept));
    if (reason) return false;
    TAVORO_TRY(post_synced_entry(ctx, services, entry, kept, collections.lost_claims));
    return true;
  }

  // The changes of one kept row tried again in order: how many went in, those
  // still waiting left in `waiting`. A row written once goes in with whichever
  // of its copies' causes stands (the others are then repeats).
  core::Result<std::size_t> apply_held_row(const SyncTable& table, std::span<const SyncOp> ops,
                                           std::vector<SyncOp>& waiting) {
    if (table.name == "entries") {
      const bool posted = TAVORO_TRY(apply_held_entry(ops.front(), ops.subspan(1)));
      return posted ? ops.size() : 0;
    }
    if (!table.mutable_rows) {
      for (const SyncOp& op : ops) {
        const bool applied = TAVORO_TRY(apply_held_change(op));
        if (applied) return ops.size();
      }
      return 0;
    }
    // Each change of a row that changes merges by its stamps, so any that may
    // go in does, whatever waits before it; an update waits for its row.
    for (const SyncOp& op : ops) {
      bool applied = false;
      if (op.op == 'i') {
        applied = TAVORO_TRY(apply_held_change(op));
      } else {
        const bool here = TAVORO_TRY(row_held_here(table, op));
        if (here) applied = TAVORO_TRY(apply_held_change(op));
      }
      if (!applied) waiting.push_back(op);
    }
    return ops.size() - waiting.size();
  }

  // One kept row tried again: true when any of its changes went in.
  core::Result<bool> retry_held_row(const RowMap& row) {
    const std::string body = TAVORO_TRY(row_string(row, "change_json"));
    const core::Json kept = core::Json::parse(body, nullptr, false);
    auto changes = read_sync_ops(kept.is_array() ? kept : core::Json::array({kept}));
    if (!changes || changes->empty()) return std::unexpected(core::storage_error());
    const SyncTable* table = synced_table(changes->front().tbl);
    if (table == nullptr) return std::unexpected(core::storage_error());
    std::vector<SyncOp> waiting;
    const std::size_t taken = TAVORO_TRY(apply_held_row(*table, *changes, waiting));
    if (taken == 0) return false;
    std::string name = TAVORO_TRY(row_string(row, "table_name"));
    std::string key = TAVORO_TRY(row_string(row, "pk_json"));
    if (!waiting.empty()) {
      TAVORO_TRY(keep_held_changes(ctx, name, key, waiting));
      return true;
    }
    TAVORO_TRY(clear_held_change(ctx, name, key));
    held.erase({std::move(name), std::move(key)});
    ++result.applied;
    return true;
  }

  // The entries an automatic task's write posted, kept aside for its outcome,
  // go in as soon as that outcome has: where the writer posted them, among the
  // set's other entries, so each device's journal keeps the writer's order.
  core::Status take_task_postings(const SyncOp& change) {
    if (change.tbl != "ext_run_events" || change.op != 'i' || !change.cols) return {};
    std::string status;
    std::string claim;
    for (const auto& [column, value] : *change.cols) {
      const auto* text = std::get_if<std::string>(&value);
      if (text == nullptr) continue;
      if (column == "status") status = *text;
      if (column == "claim_id") claim = *text;
    }
    if (status != "done" || claim.empty()) return {};
    const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
        ctx.connection,
        "SELECT table_name,pk_json,change_json FROM ext_quarantine WHERE table_name='entries' AND "
        "reason=? AND json_extract(change_json,CASE json_type(change_json) WHEN 'array' THEN "
        "'$[0].cols.claim_id' ELSE '$.cols.claim_id' END)=? ORDER BY rowid",
        {std::string(kTaskPostingWaits), claim}));
    for (const RowMap& row : rows) TAVORO_TRY(retry_held_row(row));
    return {};
  }

  // Kept changes whose cause this set brought go in, each pass taking what the
  // one before let through (an exit event, then the reversal naming it).
  core::Status apply_held() {
    for (bool progress = true; progress;) {
      progress = false;
      const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
          ctx.connection,
          "SELECT table_name,pk_json,change_json FROM ext_quarantine WHERE change_json IS NOT "
          "NULL ORDER BY rowid"));
      for (const RowMap& row : rows) {
        const bool taken = TAVORO_TRY(retry_held_row(row));
        progress = progress || taken;
      }
    }
    result.rejected += held.size();
    return {};
  }

  core::Status recompute() {
    for (const std::string& invoice : collections.invoices)
      TAVORO_TRY(recompute_invoice_amounts(ctx, invoice));
    if (collections.stock_items.empty()) return {};
    if (!services.recompute_item_cost) return std::unexpected(core::storage_error());
    for (const std::string& item : collections.stock_items)
      TAVORO_TRY(services.recompute_item_cost(ctx, item));
    return {};
  }

  // Event-derived keys never travel in a record (they carry no stamps), so
  // each device brings its own copy to the events it holds.
  core::Status refresh_employees() {
    if (collections.employees.empty()) return {};
    if (!services.refresh_employee_record) return std::unexpected(core::storage_error());
    for (const std::string& employee : collections.employees)
      TAVORO_TRY(services.refresh_employee_record(ctx, employee));
    return {};
  }

  core::Status rebuild_extension_install(std::string_view extension) {
    if (!services.rebuild_ext_install) return std::unexpected(core::storage_error());
    return services.rebuild_ext_install(ctx, extension);
  }

  // Records whose rows or history arrived, and those with steps under a claim
  // the set says lost, take their state from what now stands.
  core::Status rebuild_xr_records() {
    for (const std::string& claim : collections.lost_claims) {
      const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
          ctx.connection, "SELECT DISTINCT record_id FROM xr_transitions WHERE claim_id=?",
          {claim}));
      for (const RowMap& row : rows) {
        std::string record = TAVORO_TRY(row_string(row, "record_id"));
        collections.xr_records.insert(std::move(record));
      }
    }
    if (collections.xr_records.empty()) return {};
    if (!services.rebuild_xr_record) return std::unexpected(core::storage_error());
    for (const std::string& record : collections.xr_records)
      TAVORO_TRY(services.rebuild_xr_record(ctx, record));
    return {};
  }

  // Each device checked the unique values of its own records only: once both
  // devices' records are here, one value held by two records is repaired.
  core::Status repair_xr_unique_values() {
    if (!collections.unique_values) return {};
    if (!services.repair_xr_unique_values) return std::unexpected(core::storage_error());
    return services.repair_xr_unique_values(
        ctx, [this](std::string_view record, std::string_view before, std::string_view after) {
          return record_rename_conflict(ctx, "xr_records", record, before, after);
        });
  }

  core::Status store_state_and_clock() {
    SyncState state = input.state;
    state.cursor = std::max(state.cursor, input.cursor);
    TAVORO_TRY(set_meta_value(ctx, kSyncStateKey, sync_state_json(state)));
    const std::string stamp = TAVORO_TRY(core::format_hlc(clock));
    const std::optional<core::SyncClock> read = core::parse_hlc(stamp);
    if (!read) return std::unexpected(core::invalid_input(core::kInvalidSyncClock));
    // Only ever forward: this device's own latest stamps may be newer than any
    // in sync_clock (a table whose rows never change stamps none there, as the
    // claim losses a ruling writes), and a clock set back would stamp the next
    // local writes again with stamps already sent, out of their order.
    const auto ms = static_cast<std::int64_t>(read->ms);
    const auto counter = static_cast<std::int64_t>(read->counter);
    TAVORO_TRY(
        sql_execute(ctx.connection,
                    "UPDATE tavoro_sync_context SET ms=MAX(ms,?), counter=CASE WHEN ?>ms "
                    "THEN ? WHEN ?=ms THEN MAX(counter,?) ELSE counter END WHERE singleton=1",
                    {ms, ms, counter, ms, counter}));
    return {};
  }

  core::Status note_held_rows() {
    const SqlValue any = TAVORO_TRY(query_scalar(
        ctx.connection, "SELECT 1 FROM ext_quarantine WHERE change_json IS NOT NULL LIMIT 1"));
    any_held = !std::holds_alternative<std::monostate>(any);
    return {};
  }

  core::Status run() {
    for (const SyncClaim& claim : input.claims) collections.claim_ids.insert(claim.claim_id);
    index_set();
    TAVORO_TRY(note_held_rows());
    for (const SyncOp& change : input.changes) {
      TAVORO_TRY(apply_one(change));
      // A record step later in the set is checked against the list its
      // extension's install state names by then.
      if (std::optional<std::string> extension = install_event_extension(change))
        TAVORO_TRY(rebuild_extension_install(*extension));
    }
    TAVORO_TRY(apply_held());
    TAVORO_TRY(rename_duplicates(ctx));
    // The extension records are rebuilt from what the set added, once the
    // claims' standings are known.
    TAVORO_TRY(recompute());
    TAVORO_TRY(take_claim_rulings(ctx, input.claims));
    TAVORO_TRY(note_lost_leave());
    TAVORO_TRY(rebuild_xr_records());
    TAVORO_TRY(repair_xr_unique_values());
    TAVORO_TRY(refresh_employees());
    return store_state_and_clock();
  }
};

}  // namespace

core::Json sync_apply_result_json(const SyncApplyResult& result) {
  core::Json value = core::Json::object();
  value["applied"] = result.applied;
  value["skipped"] = result.skipped;
  value["superseded"] = result.superseded;
  value["rejected"] = result.rejected;
  return value;
}

core::Status recompute_invoice_amounts(BooksContext& ctx, std::string_view invoice_id) {
  const std::string id(invoice_id);
  TAVORO_TRY(sql_execute(
      ctx.connection,
      "UPDATE invoices SET credited=min(total, coalesce((SELECT sum(c.total) FROM credit_notes c "
      "JOIN entry_state s ON s.entry_id=c.entry_id AND s.live=1 WHERE c.invoice_id=?1),0) + "
      "coalesce((SELECT sum(e.subtotal+e.tax) FROM etims_outbox e WHERE e.invoice_id=?1 AND "
      "e.kind='credit_note' AND e.state='COMPLETED' AND e.error_code IS NOT 'unposted'),0)) "
      "WHERE id=?1",
      {id}));
  TAVORO_TRY(sql_execute(
      ctx.connection,
      "UPDATE invoices SET amount_paid=min(total, coalesce((SELECT sum(p.amount) FROM "
      "invoice_payments p JOIN entry_state s ON s.entry_id=p.entry_id AND s.live=1 WHERE "
      "p.invoice_id=?1 AND p.reversal_entry_id IS NULL),0)) WHERE id=?1",
      {id}));
  TAVORO_TRY(sql_execute(
      ctx.connection,
      "UPDATE invoices SET status=CASE WHEN amount_paid+credited=0 THEN 'issued' WHEN "
      "amount_paid+credited>=total THEN 'paid' ELSE 'partially_paid' END WHERE id=?1 AND status "
      "IN ('issued','partially_paid','paid')",
      {id}));
  return {};
}

namespace {

// The run's body with capture off, so nothing a peer sent is sent back out.
core::Status without_capture(BooksContext& ctx, const std::function<core::Status()>& body) {
  const SqlValue enabled = TAVORO_TRY(
      query_scalar(ctx.connection, "SELECT enabled FROM tavoro_sync_context WHERE singleton=1"));
  TAVORO_TRY(
      sql_execute(ctx.connection, "UPDATE tavoro_sync_context SET enabled=0 WHERE singleton=1"));
  const core::Status done = body();
  const auto restored = sql_execute(
      ctx.connection, "UPDATE tavoro_sync_context SET enabled=? WHERE singleton=1", {enabled});
  if (!restored) return std::unexpected(restored.error());
  return done;
}

}  // namespace

core::Result<SyncApplyResult> apply_sync_batch(BooksContext& ctx, const SyncApplyServices& services,
                                               const SyncApplyInput& input) {
  BatchRun run{ctx, services, input, {}, {}, input.clock, {}, {}, {}, {}, false};
  TAVORO_TRY(without_capture(ctx, [&run] { return run.run(); }));
  const bool moved = !run.result.leave_requests.empty() || !run.result.holiday_dates.empty();
  if (moved && services.recount_leave)
    TAVORO_TRY(services.recount_leave(ctx, run.result.leave_requests, run.result.holiday_dates));
  return run.result;
}

core::Result<std::uint64_t> apply_held_changes(BooksContext& ctx,
                                               const SyncApplyServices& services) {
  const SyncApplyInput none;
  BatchRun run{ctx, services, none, {}, {}, none.clock, {}, {}, {}, {}, false};
  TAVORO_TRY(without_capture(ctx, [&run]() -> core::Status {
    TAVORO_TRY(run.apply_held());
    TAVORO_TRY(run.recompute());
    TAVORO_TRY(run.rebuild_xr_records());
    return run.refresh_employees();
  }));
  return run.result.applied;
}

core::Result<SyncApplyResult> sync_apply_command(BooksContext& ctx,
                                                 const SyncApplyServices& services,
                                                 const core::Json& argument) {
  SyncIncoming incoming = TAVORO_TRY(read_sync_incoming(argument));
  const std::optional<SyncState> state = TAVORO_TRY(read_sync_state(ctx));
  if (!state) return std::unexpected(core::invalid_input("Sharing is off"));
  const std::int64_t now_ms = TAVORO_TRY(clock_now_ms(ctx));

  SyncApplyInput input;
  input.clock = TAVORO_TRY(core::new_sync_clock(state->node));
  const SqlValue newest =
      TAVORO_TRY(query_scalar(ctx.connection, "SELECT MAX(hlc) FROM sync_clock"));
  if (const auto* stamp = std::get_if<std::string>(&newest))
    core::observe_hlc(input.clock, *stamp, static_cast<std::uint64_t>(now_ms));
  std::vector<std::size_t> order(incoming.ops.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const SyncOp& left = incoming.ops[a];
    const SyncOp& right = incoming.ops[b];
    if (left.txn != right.txn) return left.txn < right.txn;
    return left.hlc < right.hlc;
  });
  input.changes.reserve(order.size());
  for (std::size_t position : order) input.changes.push_back(std::move(incoming.ops[position]));
  input.claims = std::move(incoming.claims);
  input.cursor = incoming.cursor;
  input.state = *state;
  input.now_ms = now_ms;

  std::optional<SyncApplyResult> result;
  TAVORO_TRY(write_transaction(ctx, [&](BooksContext& books) -> core::Status {
    // The member list handed with the set judges its steps and every one kept.
    if (incoming.members) TAVORO_TRY(set_meta_value(books, kSyncMembersKey, *incoming.members));
    result = TAVORO_TRY(apply_sync_batch(books, services, input));
    return {};
  }));
  return *result;
}

}  // namespace tavoro::db
