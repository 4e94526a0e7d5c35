// The engine handle of one open book: its connection, who is acting, the host's
// clock and id source, and the per-request state that writes, dispatch, the
// till and workflow runs keep between nested calls. Used by one thread at a time;
// nested calls re-enter it on that thread, so its fields need no locking.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/actor.hpp"
#include "core/json.hpp"
#include "db/base/connection.hpp"

namespace tavoro::db {

// The current instant as RFC 3339 text (the desktop host gives UTC with three
// fraction digits and "Z").
using HostClock = std::function<std::string()>;
// A new record id (the desktop host gives random version-4 UUIDs).
using HostIdSource = std::function<std::string()>;

enum class TillRole { Cashier, Manager };

// The cashier switched in on this till.
struct TillCashier {
  std::string staff_id;
  std::string name;
  TillRole role = TillRole::Cashier;
};

// A document of a sync claim: "<kind>:<record id>" and the version text the
// write started from.
struct ClaimDoc {
  std::string doc;
  std::string base;

  bool operator==(const ClaimDoc&) const = default;
};

inline constexpr std::size_t kMaxClaimDocs = 512;

// The sync claim the open outermost write is gathering.
struct PendingClaim {
  std::string id;
  std::string action = "post";  // 1 to 64 characters
  std::vector<ClaimDoc> documents;
  std::vector<std::string> entry_ids;   // journal entries posted under the claim
  std::optional<std::string> earliest;  // earliest date of those entries
  // The claim's effect as compact JSON text (an object when none was given).
  // Kept as text so the context needs no full JSON type; writers serialise with
  // compact_json_text.
  std::string effect_json = "{}";
};

// A wrong-PIN counter of one guard scope as last written inside the open write.
struct PinGuardValue {
  std::uint32_t failures = 0;
  std::optional<std::string> locked_until;  // RFC 3339

  bool operator==(const PinGuardValue&) const = default;
};

// The workflow run queue (owned by the workflow runs; the entry reads and sets it).
struct RunQueueState {
  std::vector<std::string> pending_run_ids;
  bool pending_list_known = false;
  bool drain_owed = false;
  bool draining = false;
  bool drain_held = false;
  bool undo_under_way = false;
};

struct EtimsStationIdentity {
  std::string install_id;
  std::string device_id;
  std::string serial;
  std::string tin;
  std::string branch_code;
  std::string name;
};

// This device's own eTIMS station, set by a host that runs one.
struct LocalEtimsStation {
  EtimsStationIdentity identity;
  std::string link_id;
};

struct BooksContext {
  BooksContext(Connection connection, HostClock host_clock, HostIdSource host_id_source);
  BooksContext(BooksContext&&) noexcept;
  BooksContext& operator=(BooksContext&&) = delete;
  BooksContext(const BooksContext&) = delete;
  BooksContext& operator=(const BooksContext&) = delete;
  ~BooksContext();

  Connection connection;
  HostClock host_clock;
  HostIdSource host_id_source;

  // Absent: the device owner acts (and holds every grant).
  std::optional<core::Actor> session_actor;
  std::optional<TillCashier> till_cashier;

  // Open write levels; 0 when no write is open.
  std::uint32_t write_depth = 0;
  bool in_dispatch = false;
  std::optional<PendingClaim> pending_claim;
  // Set by sync while it undoes a claim that lost, so the undoing writes carry
  // that claim's id; the open claim's bookkeeping is skipped meanwhile.
  std::optional<std::string> adopted_claim_id;

  // One-time work deferred to the first write; while either is set the
  // connection stays query-only. A host that does the work at open leaves both
  // clear.
  bool integrity_check_pending = false;
  bool sync_triggers_pending = false;

  // Written inside the open write by the till PIN check, and written again by
  // the write transaction when the write rolls back. Latest value per scope.
  std::map<std::string, PinGuardValue> pin_guard_records;
  // Details of the pos.pin_locked audit rows written inside the open write.
  std::vector<core::Json> pin_lock_details;

  // Present only while a workflow run is being traced.
  std::optional<std::vector<core::Json>> workflow_trace;
  // Root transaction of the workflow runs started by the open outermost write.
  std::optional<std::string> root_run_id;
  RunQueueState run_queue;
  bool applying_approved_change = false;
  bool workflow_run_active = false;

  // Set by the host where they apply; absent on the desktop.
  std::optional<LocalEtimsStation> local_etims_station;
  std::optional<std::vector<std::string>> api_key_methods;
  std::optional<std::string> session_employee_claim;
};

}  // namespace tavoro::db
