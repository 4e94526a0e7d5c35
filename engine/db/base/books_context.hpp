// The engine handle of one open book: its connection, who is acting, the host's
// clock and id source, the state that writes and dispatch keep between nested
// calls, and the domains' own session state. Used by one thread at a time;
// nested calls re-enter it on that thread, so its fields need no locking.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/actor.hpp"
#include "db/base/connection.hpp"
#include "db/base/domain_states.hpp"

namespace tavoro::db {

// The current instant as RFC 3339 text (the desktop host gives UTC with three
// fraction digits and "Z").
using HostClock = std::function<std::string()>;
// A new record id (the desktop host gives random version-4 UUIDs).
using HostIdSource = std::function<std::string()>;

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
  // False while the claim was opened by a posting alone; the first action
  // given then names it, and later ones are kept out.
  bool explicit_action = false;
  std::vector<ClaimDoc> documents;
  std::vector<std::string> entry_ids;   // journal entries posted under the claim
  std::optional<std::string> earliest;  // earliest date of those entries
  // The claim's effect as compact JSON text (an object when none was given).
  // Kept as text so the context needs no full JSON type; writers serialise with
  // compact_json_text.
  std::string effect_json = "{}";
};

// A claim made ready before the write that will record it, so the sync space
// can hold its documents first: the next write that opens a claim for the same
// action and the same documents on the same bases takes its id.
struct ClaimReservation {
  std::string id;
  std::string action;
  std::vector<ClaimDoc> documents;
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

  // Open write levels; 0 when no write is open.
  std::uint32_t write_depth = 0;
  bool in_dispatch = false;
  // True while the request's own call, not one nested in it, is in the
  // dispatcher: the assistant may name its tool call only as a request of its own.
  bool outermost_call = false;
  // Raised by the assistant's step runner only while it dispatches a step of a
  // plan (previewed, or approved and applied): the dispatcher head lets the
  // assistant run its change methods then and only then.
  bool assistant_apply = false;
  std::optional<PendingClaim> pending_claim;
  // Set by sync while it undoes a claim that lost, so the undoing writes carry
  // that claim's id; the open claim's bookkeeping is skipped meanwhile.
  std::optional<std::string> adopted_claim_id;
  // Left by the last claim plan; used up by the next write that opens a claim.
  std::optional<ClaimReservation> claim_reservation;

  // One-time work deferred to the first write; while either is set the
  // connection stays query-only. A host that does the work at open leaves both
  // clear.
  bool integrity_check_pending = false;
  bool sync_triggers_pending = false;

  // The session state of the domains (the till, the workflow runs, the eTIMS
  // station, ...), each owned and declared by its domain.
  template <class T>
  T& state() {
    return domain_states.get<T>();
  }
  // The domain's state when it has been used; null before, when it holds its
  // defaults.
  template <class T>
  const T* find_state() const {
    return domain_states.find<T>();
  }

  DomainStates domain_states;
};

}  // namespace tavoro::db
