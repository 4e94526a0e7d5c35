// The device's status as this computer shows it: identity, the ledger's lease
// as far as it concerns this computer, the queue waiting for KRA, how close the
// queue is to the offline limits, and what set-up still waits. Written with its
// members in declaration order and a none value as null.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "etims-agent/records/records.hpp"

namespace tavoro::etims {

// The limits of offline issuing when the ledger has given none.
inline constexpr double kDefaultOfflineDays = 10;
inline constexpr std::int64_t kDefaultOfflineAmountKes = 20'000'000;

struct StatusLease {
  bool mine = false;
  std::optional<std::string> holder_name;
  std::int64_t block_left = 0;
  bool operator==(const StatusLease&) const = default;
};

struct StatusOutbox {
  std::int64_t queued = 0;  // documents and Z reports
  std::int64_t failed = 0;
  std::optional<std::string> oldest_queued_at;  // local date-time of a document
  bool operator==(const StatusOutbox&) const = default;
};

struct Offline {
  std::optional<std::string> since;  // the oldest queued document's issue, local time
  double days = 0;
  double days_limit = kDefaultOfflineDays;
  double amount_kes = 0;
  std::int64_t amount_limit_kes = kDefaultOfflineAmountKes;
  bool warning = false;
  bool blocked = false;
  bool operator==(const Offline&) const = default;
};

struct PendingSetupView {
  std::string tin;
  std::string bhf_id;
  std::string serial;
  bool operator==(const PendingSetupView&) const = default;
};

struct EtimsDeviceStatus {
  bool configured = false;
  // The device row's; none when no device is set up.
  std::optional<std::string> role;
  std::optional<std::string> environment;
  std::optional<std::string> tin;
  std::optional<std::string> bhf_id;
  std::optional<std::string> serial;
  std::optional<std::string> sdc_id;
  std::optional<std::string> mrc_no;
  std::optional<std::string> taxpayer_name;
  std::optional<std::string> branch_name;
  bool online = false;
  StatusLease lease;
  StatusOutbox outbox;
  Offline offline;
  std::optional<std::string> last_sync_at;  // local date-time
  std::optional<std::string> last_error;
  std::optional<PendingSetupView> pending_setup;
  bool keys_missing = false;
  bool operator==(const EtimsDeviceStatus&) const = default;
};

const RecordShape& record_spec(RecordTag<StatusLease>);
const RecordShape& record_spec(RecordTag<StatusOutbox>);
const RecordShape& record_spec(RecordTag<Offline>);
const RecordShape& record_spec(RecordTag<PendingSetupView>);
const RecordShape& record_spec(RecordTag<EtimsDeviceStatus>);

}  // namespace tavoro::etims
