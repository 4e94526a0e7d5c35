// The agent store: everything the agent must not lose, in one SQLite file of
// its own beside the books ("tavoro-etims/etims.sqlite3" under the application
// data folder): the device, the numbered documents with their exact KRA
// requests, closed days, the leased block, the log of KRA exchanges, item
// codes, reserved submission numbers and a small key-value table.
//
// One connection serves every thread under the connection lock, which each
// operation holds for its own statements only. Every write that must be atomic
// is one immediate transaction. Every failure is STORAGE_ERROR.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/local_records.hpp"
#include "etims-agent/store/agent_connection.hpp"

namespace tavoro::etims {

inline constexpr std::string_view kAgentStoreFolder = "tavoro-etims";
inline constexpr std::string_view kAgentStoreFile = "etims.sqlite3";
inline constexpr std::int64_t kAgentStoreVersion = 2;
inline constexpr int kAgentStoreBusyTimeoutMs = 5'000;
// The request log keeps the exchanges with the highest ids, no more.
inline constexpr std::int64_t kRequestLogRows = 10'000;
inline constexpr std::int64_t kListedZReports = 400;

struct DocRow {
  std::string ref;
  std::string kind;
  std::optional<std::string> original_ref;
  std::int64_t invc_no = 0;
  std::int64_t cur_rcpt_no = 0;
  std::int64_t tot_rcpt_no = 0;
  std::int64_t amount_cents = 0;
  std::int64_t tax_cents = 0;
  std::int64_t issued_at = 0;
  std::string receipt_json;
  std::string sale_body;
  std::string receipt_body;
  bool sale_sent = false;
  std::string state;
  std::int64_t attempts = 0;
  std::optional<std::int64_t> next_attempt_at;
  std::optional<std::string> error;
  std::optional<std::string> block_id;
  bool settled = true;
  // The failed sends KRA answered; only these count toward giving a document
  // up, so an outage, however long, never rejects what KRA has not seen.
  std::int64_t refusals = 0;
  bool operator==(const DocRow&) const = default;
};

struct ZReportRow {
  std::string date;
  std::int64_t rpt_no = 0;
  std::int64_t receipts = 0;
  std::int64_t sales_cents = 0;
  std::int64_t returns_cents = 0;
  std::string body;
  std::string state;
  std::int64_t attempts = 0;
  std::optional<std::int64_t> next_attempt_at;
  std::optional<std::string> error;
  std::int64_t created_at = 0;
  bool operator==(const ZReportRow&) const = default;
};

struct BlockRow {
  std::string id;
  std::int64_t size = 0;
  std::int64_t used = 0;
  std::string first_json;   // Numbers
  std::string totals_json;  // RunningTotals
  bool operator==(const BlockRow&) const = default;
};

// One exchange with KRA's device API, as the request log keeps it.
struct RequestLogEntry {
  std::string endpoint;
  std::string request_hash;  // lower-case hex SHA-256 of the request body
  std::optional<std::string> response_hash;
  std::optional<std::int64_t> http_status;
  std::optional<std::string> result_cd;
  std::int64_t ms = 0;
};

struct RecordNumber {
  std::int64_t number = 0;
  bool done = false;
  bool operator==(const RecordNumber&) const = default;
};

// The cloud ledger's next number of a series for a reference (`ledger_next_series`).
using NextSeriesNumber =
    std::function<AgentResult<std::int64_t>(std::string_view series, std::string_view ref)>;

AgentResult<DocRow> read_doc_row(const SqlRow& row);
AgentResult<ZReportRow> read_zreport_row(const SqlRow& row);
AgentResult<DeviceRow> read_device_row(const SqlRow& row);
AgentResult<BlockRow> read_block_row(const SqlRow& row);
// The listed view of a closed day; the row's body and error are not part of it.
EtimsZReport zreport_row_into_view(ZReportRow row);

// The writes below run on a connection already inside a write transaction, so
// that they commit together with the rest of it.
// kv's upsert of the key.
AgentStatus put_agent_kv(AgentConnection& connection, std::string_view key, std::string_view value);
// The exchange appended and the log trimmed to its newest rows. A failure of
// its own is rolled back to where it began and swallowed, so the log never
// fails the write it rides with.
void append_kra_log(AgentConnection& connection, const RequestLogEntry& entry, std::int64_t at);

class AgentStore {
 public:
  // Opens "tavoro-etims/etims.sqlite3" under the folder, creating what is
  // missing, and lays down the schema in a new file. A file of any version but
  // 0 and 1 is refused and left as it is.
  static AgentResult<std::unique_ptr<AgentStore>> open(
      const std::filesystem::path& app_data_folder);
  static std::filesystem::path store_path(const std::filesystem::path& app_data_folder);

  AgentResult<std::optional<DeviceRow>> load_agent_device();
  AgentResult<DeviceRow> require_agent_device();
  AgentResult<std::optional<BlockRow>> load_number_block();
  AgentResult<std::vector<ZReportRow>> list_z_reports();

  AgentResult<std::optional<std::string>> agent_kv_get(std::string_view key);
  AgentStatus agent_kv_set(std::string_view key, std::string_view value);
  AgentStatus agent_kv_delete(std::string_view key);

  // The number kept for (kind, ref), else a new one from the ledger, asked
  // without the connection lock and recorded as not done; a failure of the
  // ledger is returned as it is and records nothing.
  AgentResult<RecordNumber> record_number(std::string_view kind, std::string_view ref,
                                          const NextSeriesNumber& next_series,
                                          std::string_view series);
  // Inserts the row; a row already there keeps its number and takes the larger `done`.
  AgentStatus put_record(std::string_view kind, std::string_view ref, std::int64_t number,
                         bool done);

  // Appends the exchange and trims the log to its newest rows, in one transaction.
  AgentStatus log_kra_request(const RequestLogEntry& entry, std::int64_t at);

  // For the parts of the agent that own the other tables (documents, Z
  // reports, item codes and the rest): the work runs under the connection
  // lock, in one immediate transaction for `write`.
  AgentStatus write(const std::function<AgentStatus(AgentConnection&)>& work);
  AgentStatus read(const std::function<AgentStatus(AgentConnection&)>& work);

 private:
  explicit AgentStore(AgentConnection connection) : connection_(std::move(connection)) {}

  std::mutex lock_;  // the connection lock
  AgentConnection connection_;
};

}  // namespace tavoro::etims
