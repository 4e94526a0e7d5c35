// The chain check reads the whole log once, keeping per device only its last
// link, so a damaged event is reported once and the events after it are checked
// against it. Ordered sets and maps keep each lookup logarithmic.
#include "db/bank/chain/recon_chain_check.hpp"

#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/recon_chain.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/device_events.hpp"
#include "db/base/request_limits.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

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

// Signed reconciliations against their stored snapshots and the snapshots their
// sign-off events recorded, and drafts left with a snapshot. This waits for the
// reconciliation tables: until the book keeps reconciliations there is none to
// differ from what was signed, so nothing is found and no head is claimed here.
core::Status find_snapshot_mismatches(BooksContext&, const SignedSnapshots&, std::set<ChainPoint>&,
                                      std::vector<ReconFinding>&) {
  return {};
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
    return write_audit_log(inner, "reconciliation.evidence-acknowledge",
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
