// The chain check reads the whole log once, keeping per device only its last
// link, so a damaged event is reported once and the events after it are checked
// against it. Ordered sets and maps keep each lookup logarithmic.
#include "db/bank/chain/recon_chain_check.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/dates.hpp"
#include "core/money.hpp"
#include "core/recon_chain.hpp"
#include "core/recon_json.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "core/strict_json.hpp"
#include "db/bank/reconciliation/reconciliation.hpp"
#include "db/bank/reconciliation/signed_snapshot.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/device_events.hpp"
#include "db/base/request_limits.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditReconciliationEvidenceAcknowledge{"reconciliation.evidence-acknowledge",
                                                          kAuditOpen};

constexpr std::string_view kAcknowledgedAction = "evidence-acknowledged";
constexpr std::string_view kNothingToAcknowledge = "There is nothing to acknowledge";

// (device id, seq, hash): an event of the log, or a head a sign-off saw.
using ChainPoint = std::tuple<std::string, std::int64_t, std::string>;
// The snapshots recorded in sign-off events, by reconciliation id.
using SignedSnapshots = std::map<std::string, std::vector<core::Json>, std::less<>>;

struct LastLink {
  std::int64_t seq = 0;
  std::string hash;
};

ReconFinding chain_finding(ReconFindingKind kind, std::string_view device_id, std::int64_t seq,
                           std::string key) {
  ReconFinding finding;
  finding.kind = kind;
  finding.device_id = std::string(device_id);
  finding.seq = seq;
  finding.key = std::move(key);
  return finding;
}

std::string finding_key(std::initializer_list<std::string_view> parts) {
  std::string key;
  for (const std::string_view part : parts) {
    if (!key.empty()) key.push_back('|');
    key += part;
  }
  return key;
}

// A stored JSON text read as strictly as a request's arguments: what another
// device wrote is held to the limits any caller is. None when it does not read.
std::optional<core::Json> read_stored_json(std::string_view text) {
  // No record of the chain is stored longer than an event's detail may be.
  if (text.size() > core::kMaxReconDetailBytes) return std::nullopt;
  const core::JsonBounds bounds{.max_depth = kMaxRequestDepth + 1, .max_values = kMaxRequestValues};
  auto parsed = core::parse_json_refusing_duplicates(text, bounds);
  if (!parsed) return std::nullopt;
  RequestTotals totals;
  if (!check_request_size(*parsed, 0, totals)) return std::nullopt;
  return std::move(*parsed);
}

bool is_sign_off_action(std::string_view action) {
  return action == "prepare" || action == "review" || action == "lock";
}

// Adds every member of the snapshot's heads object with an integer seq and a
// text hash; other members name nothing that could be looked up.
void collect_snapshot_heads(const core::Json& snapshot, std::set<ChainPoint>& claimed) {
  if (!snapshot.is_object()) return;
  const auto heads = snapshot.find("heads");
  if (heads == snapshot.end() || !heads->is_object()) return;
  for (const auto& [device_id, head] : heads->items()) {
    if (!head.is_object()) continue;
    const auto seq = head.find("seq");
    const auto hash = head.find("hash");
    if (seq == head.end() || hash == head.end() || !hash->is_string()) continue;
    if (seq->is_number_unsigned()) {
      // A seq past the signed range could never have been logged; it is kept
      // as the largest one so the head is still reported missing.
      const std::uint64_t value = seq->get<std::uint64_t>();
      const std::int64_t most = std::numeric_limits<std::int64_t>::max();
      claimed.emplace(
          device_id,
          value > static_cast<std::uint64_t>(most) ? most : static_cast<std::int64_t>(value),
          hash->get<std::string>());
    } else if (seq->is_number_integer()) {
      claimed.emplace(device_id, seq->get<std::int64_t>(), hash->get<std::string>());
    }
  }
}

// The snapshot a sign-off event recorded: its heads are claimed, and it is kept
// under its reconciliation for the comparison with the stored record. Details
// that do not read, or hold no snapshot, are passed over.
void collect_event_snapshot(const core::ReconEvent& event, std::set<ChainPoint>& claimed,
                            SignedSnapshots& signed_snapshots) {
  if (!is_sign_off_action(event.action)) return;
  const std::optional<core::Json> detail = read_stored_json(event.detail);
  if (!detail || !detail->is_object()) return;
  const auto snapshot = detail->find("snapshot");
  if (snapshot == detail->end()) return;
  collect_snapshot_heads(*snapshot, claimed);
  if (!snapshot->is_object()) return;
  const auto reconciliation = snapshot->find("reconciliation");
  if (reconciliation == snapshot->end() || !reconciliation->is_object()) return;
  const auto id = reconciliation->find("id");
  if (id == reconciliation->end() || !id->is_string()) return;
  signed_snapshots[id->get<std::string>()].push_back(*snapshot);
}

// ---- signed reconciliations against what was signed --------------------------

// Numbers compare by value whatever type the reader gave them.
bool stored_numbers_equal(const core::Json& left, const core::Json& right) {
  if (left.is_number_float() || right.is_number_float()) {
    return left.get<double>() == right.get<double>();
  }
  if (left.is_number_unsigned() != right.is_number_unsigned()) {
    const core::Json& signed_one = left.is_number_unsigned() ? right : left;
    const core::Json& unsigned_one = left.is_number_unsigned() ? left : right;
    const std::int64_t value = signed_one.get<std::int64_t>();
    return value >= 0 && static_cast<std::uint64_t>(value) == unsigned_one.get<std::uint64_t>();
  }
  if (left.is_number_unsigned()) return left.get<std::uint64_t>() == right.get<std::uint64_t>();
  return left.get<std::int64_t>() == right.get<std::int64_t>();
}

// Equality of two stored values: the snapshot text keeps its declared member
// order while an event's detail is sorted, so objects compare member by member
// whatever their order. Both were read under the request limits, which bound
// the recursion.
bool stored_values_equal(const core::Json& left, const core::Json& right) {
  if (left.is_number() && right.is_number()) return stored_numbers_equal(left, right);
  if (left.type() != right.type()) return false;
  if (left.is_object()) {
    if (left.size() != right.size()) return false;
    for (const auto& [name, value] : left.items()) {
      const auto other = right.find(name);
      if (other == right.end() || !stored_values_equal(value, *other)) return false;
    }
    return true;
  }
  if (left.is_array()) {
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
      if (!stored_values_equal(left[i], right[i])) return false;
    }
    return true;
  }
  return left == right;
}

// One stored row as the fingerprint writes it: a member per column, in byte
// order of the column names (the order of RowMap). Only integers, texts and
// null are kept in these tables; anything else is a row that cannot be read.
core::Status append_fingerprint_row(const RowMap& row, std::string& out) {
  out += '{';
  bool first = true;
  for (const auto& [column, value] : row) {
    if (!first) out += ',';
    first = false;
    if (!core::append_recon_json_string(column, out)) {
      return std::unexpected(core::storage_error());
    }
    out += ':';
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
      out += std::to_string(*number);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      if (!core::append_recon_json_string(*text, out)) {
        return std::unexpected(core::storage_error());
      }
    } else if (std::holds_alternative<std::monostate>(value)) {
      out += "null";
    } else {
      return std::unexpected(core::storage_error());
    }
  }
  out += '}';
  return {};
}

// The SHA-256 of [the row, [every frozen row of the reconciliation, of every
// snapshot, by hash then position]]: any change to either gives another key, so
// an acknowledgement covers only the state it saw.
core::Result<std::string> reconciliation_fingerprint(BooksContext& books, const RowMap& row,
                                                     std::string_view reconciliation_id) {
  std::string text = "[";
  TAVORO_TRY(append_fingerprint_row(row, text));
  text += ",[";
  bool first = true;
  const RowHandler append = [&text, &first](RowMap&& frozen) -> core::Result<RowFlow> {
    if (!first) text += ',';
    first = false;
    TAVORO_TRY(append_fingerprint_row(frozen, text));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT * FROM reconciliation_snapshot_items WHERE reconciliation_id=? "
                            "ORDER BY snapshot_hash,position",
                            {std::string(reconciliation_id)}, append));
  text += "]]";
  return core::to_hex_lower(core::sha256(text));
}

// Whether the row's own columns are those of the record it signed (absent
// equals null).
core::Result<bool> row_agrees_with_record(const RowMap& row, const Reconciliation& record) {
  const std::string_view id = TAVORO_TRY(row_str(row, "id"));
  const std::string_view status = TAVORO_TRY(row_str(row, "status"));
  const std::string_view account = TAVORO_TRY(row_str(row, "money_account_id"));
  const std::string_view as_at = TAVORO_TRY(row_str(row, "as_at"));
  const std::int64_t statement_balance = TAVORO_TRY(row_int(row, "statement_balance"));
  const std::int64_t book_balance = TAVORO_TRY(row_int(row, "book_balance"));
  const std::int64_t cleared_total = TAVORO_TRY(row_int(row, "cleared_total"));
  const std::int64_t difference = TAVORO_TRY(row_int(row, "difference"));
  const std::string_view notes = TAVORO_TRY(row_str(row, "notes"));
  const std::optional<std::string> prepared_by = TAVORO_TRY(row_text(row, "prepared_by"));
  const std::optional<std::string> prepared_device = TAVORO_TRY(row_text(row, "prepared_device"));
  const std::optional<std::string> prepared_at = TAVORO_TRY(row_text(row, "prepared_at"));
  const std::optional<std::string> reviewed_by = TAVORO_TRY(row_text(row, "reviewed_by"));
  const std::optional<std::string> reviewed_device = TAVORO_TRY(row_text(row, "reviewed_device"));
  const std::optional<std::string> reviewed_at = TAVORO_TRY(row_text(row, "reviewed_at"));
  return id == record.id && status == kReconStatusWords[static_cast<std::size_t>(record.status)] &&
         account == record.money_account_id && as_at == record.as_at &&
         statement_balance == record.statement_balance && book_balance == record.book_balance &&
         cleared_total == record.cleared_total && difference == record.difference &&
         notes == record.notes && prepared_by == record.prepared_by &&
         prepared_device == record.prepared_device && prepared_at == record.prepared_at &&
         reviewed_by == record.reviewed_by && reviewed_device == record.reviewed_device &&
         reviewed_at == record.reviewed_at;
}

// One frozen item read in place; none when a value does not read as the item's.
std::optional<ReconItem> frozen_item_of(const ColumnRow& row) {
  const auto id = row.text(0);
  const auto side = row.text(1);
  const auto date = row.text(2);
  const auto description = row.text(3);
  const auto amount = row.integer(4);
  const auto age = row.integer(5);
  const auto cleared = row.integer(6);
  const auto linked = row.integer(7);
  if (!id || !side || !date || !description || !amount || !age || !cleared || !linked ||
      (*side != "statement" && *side != "book")) {
    return std::nullopt;
  }
  auto day = core::parse_iso_date(*date);
  const auto money = core::safe_amount(*amount);
  if (!day || !money) return std::nullopt;
  ReconItem item;
  item.id = std::string(*id);
  item.side = *side == "book" ? ReconSide::Book : ReconSide::Statement;
  item.date = std::move(*day);
  item.description = std::string(*description);
  item.amount = *money;
  item.age_days = *age;
  item.cleared = *cleared != 0;
  item.linked = *linked != 0;
  return item;
}

// The frozen items of the snapshot in position order, as load_snapshot_items
// reads them, except that a row which does not read is reported (none) rather
// than failing the check: the rows may have come from another device.
core::Result<std::optional<std::vector<ReconItem>>> readable_frozen_items(
    BooksContext& books, std::string_view reconciliation_id, std::string_view snapshot_hash) {
  std::vector<ReconItem> items;
  bool unreadable = false;
  const ColumnRowHandler read = [&items,
                                 &unreadable](const ColumnRow& row) -> core::Result<RowFlow> {
    std::optional<ReconItem> item = frozen_item_of(row);
    if (!item) {
      unreadable = true;
      return RowFlow::Stop;
    }
    items.push_back(std::move(*item));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT item_id,side,date,description,amount,age_days,cleared,linked FROM "
      "reconciliation_snapshot_items WHERE reconciliation_id=? AND snapshot_hash=? "
      "ORDER BY position",
      {std::string(reconciliation_id), std::string(snapshot_hash)}, read));
  if (unreadable) return std::nullopt;
  return items;
}

// A signed row is consistent when its stored snapshot reads (strictly: it may
// have come from another device), agrees with the row, its frozen items are all
// there and hash to it, and a sign-off event recorded that very snapshot. The
// stored snapshot's heads are claimed as soon as it reads as JSON.
core::Result<bool> signed_row_consistent(BooksContext& books, const RowMap& row,
                                         std::string_view reconciliation_id,
                                         const SignedSnapshots& signed_snapshots,
                                         std::set<ChainPoint>& claimed) {
  const std::optional<std::string> text = TAVORO_TRY(row_text(row, "snapshot_json"));
  if (!text || text->size() > kMostSnapshotBytes) return false;
  const std::optional<core::Json> stored = read_stored_json(*text);
  if (!stored) return false;
  collect_snapshot_heads(*stored, claimed);
  const auto snapshot = read_signed_snapshot(*stored);
  if (!snapshot) return false;
  const bool agrees = TAVORO_TRY(row_agrees_with_record(row, snapshot->reconciliation));
  if (!agrees) return false;
  const std::optional<std::vector<ReconItem>> items =
      TAVORO_TRY(readable_frozen_items(books, reconciliation_id, snapshot->snapshot_hash));
  if (!items || items->size() != snapshot->item_count) return false;
  const auto items_hash = snapshot_items_hash(*items);
  if (!items_hash || *items_hash != snapshot->snapshot_hash) return false;
  const auto recorded = signed_snapshots.find(reconciliation_id);
  if (recorded == signed_snapshots.end()) return false;
  return std::ranges::any_of(recorded->second, [&stored](const core::Json& one) {
    return stored_values_equal(one, *stored);
  });
}

// Every reconciliation, in (as_at, id) order: a draft is consistent without a
// snapshot, a signed one as above; any other row is a finding keyed with its
// fingerprint.
core::Status find_snapshot_mismatches(BooksContext& books, const SignedSnapshots& signed_snapshots,
                                      std::set<ChainPoint>& claimed,
                                      std::vector<ReconFinding>& findings) {
  const RowHandler check = [&](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view id_text = TAVORO_TRY(row_str(row, "id"));
    const std::string id(id_text);
    const std::string_view status = TAVORO_TRY(row_str(row, "status"));
    const std::optional<std::string> snapshot = TAVORO_TRY(row_text(row, "snapshot_json"));
    bool consistent = false;
    if (status == kReconStatusWords[static_cast<std::size_t>(ReconStatus::Draft)]) {
      consistent = !snapshot.has_value();
    } else if (std::ranges::find(kReconStatusWords, status) != kReconStatusWords.end()) {
      consistent = TAVORO_TRY(signed_row_consistent(books, row, id, signed_snapshots, claimed));
    }
    if (consistent) return RowFlow::Continue;
    const std::string fingerprint = TAVORO_TRY(reconciliation_fingerprint(books, row, id));
    ReconFinding finding;
    finding.kind = ReconFindingKind::SnapshotMismatch;
    finding.reconciliation_id = id;
    finding.key = finding_key({"snapshot", id, fingerprint});
    findings.push_back(std::move(finding));
    return RowFlow::Continue;
  };
  return query_each_row(books.connection, "SELECT * FROM reconciliations ORDER BY as_at,id", {},
                        check);
}

core::Status find_refused_events(BooksContext& books, std::vector<ReconFinding>& findings) {
  const RowHandler collect = [&findings](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view hlc = TAVORO_TRY(row_str(row, "hlc"));
    const std::string_view pk = TAVORO_TRY(row_str(row, "pk"));
    findings.push_back(
        chain_finding(ReconFindingKind::RefusedEvent, {}, 0, finding_key({"refused", hlc, pk})));
    return RowFlow::Continue;
  };
  return query_each_row(books.connection,
                        "SELECT hlc,pk FROM sync_rejects WHERE tbl='recon_events' ORDER BY id", {},
                        collect);
}

core::Json chain_point_json(const ReconFinding& finding) {
  core::Json point = core::Json::object();
  point["deviceId"] = finding.device_id;
  point["seq"] = finding.seq;
  return point;
}

core::Json recon_event_json(const core::ReconEvent& event) {
  core::Json json = core::Json::object();
  json["id"] = event.id;
  json["deviceId"] = event.device_id;
  json["seq"] = event.seq;
  json["at"] = event.at;
  json["action"] = event.action;
  json["detail"] = event.detail;
  json["prevHash"] = event.prev_hash;
  json["hash"] = event.hash;
  return json;
}

core::Result<core::ReconEvent> read_checked_event(const RowMap& row) {
  core::ReconEvent event = TAVORO_TRY(read_recon_event_row(row));
  if (event.seq > core::kMaxReconSeq) return std::unexpected(core::storage_error());
  return event;
}

constexpr std::string_view kEventsInLogOrder =
    "SELECT id,device_id,seq,at,action,detail,prev_hash,hash FROM recon_events "
    "ORDER BY device_id,seq";

}  // namespace

core::Result<std::vector<ReconFinding>> check_recon_chain(BooksContext& books) {
  std::vector<ReconFinding> findings;
  std::map<std::string, LastLink, std::less<>> last_links;
  std::set<ChainPoint> logged;
  std::set<ChainPoint> claimed;
  SignedSnapshots signed_snapshots;

  const RowHandler walk = [&](RowMap&& row) -> core::Result<RowFlow> {
    core::ReconEvent event = TAVORO_TRY(read_checked_event(row));
    auto [last, fresh] =
        last_links.try_emplace(event.device_id, LastLink{0, std::string(core::kReconGenesisHash)});
    (void)fresh;
    if (core::recon_link_fault(last->second.seq, last->second.hash, event)) {
      findings.push_back(chain_finding(
          ReconFindingKind::BrokenLink, event.device_id, event.seq,
          finding_key({"link", event.device_id, std::to_string(event.seq), event.hash})));
    }
    last->second = LastLink{event.seq, event.hash};
    collect_event_snapshot(event, claimed, signed_snapshots);
    logged.emplace(std::move(event.device_id), event.seq, std::move(event.hash));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, kEventsInLogOrder, {}, walk));

  TAVORO_TRY(find_snapshot_mismatches(books, signed_snapshots, claimed, findings));

  for (const ChainPoint& head : claimed) {
    if (logged.contains(head)) continue;
    const auto& [device_id, seq, hash] = head;
    findings.push_back(chain_finding(ReconFindingKind::MissingHead, device_id, seq,
                                     finding_key({"head", device_id, std::to_string(seq), hash})));
  }

  TAVORO_TRY(find_refused_events(books, findings));
  return findings;
}

core::Result<std::set<std::string>> read_acknowledged_findings(BooksContext& books) {
  std::set<std::string> keys;
  const RowHandler collect = [&keys](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view text = TAVORO_TRY(row_str(row, "detail"));
    const std::optional<core::Json> detail = read_stored_json(text);
    if (!detail || !detail->is_object()) return RowFlow::Continue;
    const auto named = detail->find("findings");
    if (named == detail->end() || !named->is_array()) return RowFlow::Continue;
    for (const core::Json& key : *named) {
      if (key.is_string()) keys.insert(key.get<std::string>());
    }
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, "SELECT detail FROM recon_events WHERE action=?",
                            {std::string(kAcknowledgedAction)}, collect));
  return keys;
}

core::Result<core::Json> verify_recon_chain(BooksContext& books) {
  const std::set<std::string> acknowledged = TAVORO_TRY(read_acknowledged_findings(books));
  const std::vector<ReconFinding> findings = TAVORO_TRY(check_recon_chain(books));
  core::Json broken_links = core::Json::array();
  core::Json missing_heads = core::Json::array();
  core::Json snapshot_mismatches = core::Json::array();
  std::uint64_t refused_events = 0;
  std::uint64_t acknowledged_count = 0;
  const ReconFinding* last_missing = nullptr;
  for (const ReconFinding& finding : findings) {
    if (acknowledged.contains(finding.key)) {
      ++acknowledged_count;
      continue;
    }
    switch (finding.kind) {
      case ReconFindingKind::BrokenLink:
        broken_links.push_back(chain_point_json(finding));
        break;
      case ReconFindingKind::MissingHead:
        // Heads claimed with different hashes for one event are one entry.
        if (last_missing == nullptr || last_missing->device_id != finding.device_id ||
            last_missing->seq != finding.seq) {
          missing_heads.push_back(chain_point_json(finding));
        }
        last_missing = &finding;
        break;
      case ReconFindingKind::SnapshotMismatch:
        snapshot_mismatches.push_back(finding.reconciliation_id);
        break;
      case ReconFindingKind::RefusedEvent:
        ++refused_events;
        break;
    }
  }
  core::Json report = core::Json::object();
  report["ok"] = broken_links.empty() && missing_heads.empty() && snapshot_mismatches.empty() &&
                 refused_events == 0;
  report["brokenLinks"] = std::move(broken_links);
  report["missingHeads"] = std::move(missing_heads);
  report["snapshotMismatches"] = std::move(snapshot_mismatches);
  report["refusedEvents"] = refused_events;
  report["acknowledged"] = acknowledged_count;
  return report;
}

static core::Result<core::Json> recon_events_command(BooksContext& books, std::string_view,
                                                     std::span<const core::Json>) {
  core::Json reply = core::Json::array();
  const RowHandler collect = [&reply](RowMap&& row) -> core::Result<RowFlow> {
    const core::ReconEvent event = TAVORO_TRY(read_checked_event(row));
    reply.push_back(recon_event_json(event));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, kEventsInLogOrder, {}, collect));
  return reply;
}

static core::Result<core::Json> verify_recon_chain_command(BooksContext& books, std::string_view,
                                                           std::span<const core::Json>) {
  return verify_recon_chain(books);
}

static core::Result<core::Json> acknowledge_recon_evidence_command(
    BooksContext& books, std::string_view, std::span<const core::Json> args) {
  const std::optional<std::string> given =
      TAVORO_TRY(parse_optional_text_arg(argument_at(args, 0)));
  core::Json note(nullptr);
  if (given) {
    const std::string_view trimmed = trim_white_space(*given);
    if (!trimmed.empty()) note = std::string(trimmed);
  }
  const WriteBody body = [&note](BooksContext& inner) -> core::Status {
    const std::set<std::string> acknowledged = TAVORO_TRY(read_acknowledged_findings(inner));
    const std::vector<ReconFinding> findings = TAVORO_TRY(check_recon_chain(inner));
    std::set<std::string> keys;
    for (const ReconFinding& finding : findings) {
      if (!acknowledged.contains(finding.key)) keys.insert(finding.key);
    }
    if (keys.empty()) return std::unexpected(core::invalid_input(kNothingToAcknowledge));
    core::Json named = core::Json::array();
    for (const std::string& key : keys) named.push_back(key);
    TAVORO_TRY(append_recon_event(inner, kAcknowledgedAction,
                                  core::Json{{"findings", std::move(named)}, {"note", note}}));
    return write_audit_log(inner, kAuditReconciliationEvidenceAcknowledge,
                           core::Json{{"findings", keys.size()}, {"note", note}});
  };
  TAVORO_TRY(write_transaction(books, body));
  return verify_recon_chain(books);
}

BindingTable recon_chain_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"reconEvents", recon_events_command},
      {"verifyReconChain", verify_recon_chain_command},
      {"acknowledgeReconEvidence", acknowledge_recon_evidence_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
