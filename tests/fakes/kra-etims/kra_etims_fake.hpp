// A loopback HTTPS stand-in for KRA's eTIMS device API under "<origin>/etims-api":
// every endpoint the agent calls, with KRA's header set, its reply envelope
// {resultCd, resultMsg, resultDt, data} in KRA time, and what KRA keeps between
// calls: the initialisation of each device serial, and per taxpayer branch the
// declared sales and receipts, Z reports, items, stock movements and levels,
// purchase answers and import decisions. A test adds what KRA would hold from
// elsewhere (devices, supplier sales, customs import items, notices), scripts
// failures per endpoint and reads back every request it received.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fakes/loopback_https_server.hpp"
#include "fakes/scripted_failure.hpp"
#include "fakes/test_authority.hpp"

namespace tavoro::fakes {

// The code the fake gives a request it cannot take (a member missing or of the
// wrong type, a body that is not JSON, an item KRA does not know); its
// `resultMsg` names the member, as KRA's own refusals do.
inline constexpr const char* kKraInvalidRequest = "955";

// A device serial KRA has issued, and what `selectInitInfo` answers for it.
// Empty identifiers and keys are made up from the serial when it is added.
struct KraDeviceSetup {
  std::string serial;
  std::string tin;
  std::string bhf_id = "00";  // KRA's branch id, answered whatever branch was asked
  std::string taxpayer_name = "Test Traders Ltd";
  std::string branch_name = "Head office";
  std::string dvc_id;
  std::string sdc_id;
  std::string mrc_no;
  std::string cmc_key;
  std::string sign_key;
  std::string intrl_key;
  std::int64_t last_sale_invc_no = 0;
  std::int64_t last_pchs_invc_no = 0;
  std::int64_t last_rcpt_no = 0;
  std::int64_t last_zreport_rpt_no = 0;
  std::string vat_ty_cd = "1";
};

// One request as received.
struct KraRequest {
  std::string endpoint;
  std::string content_type;
  std::string tin;                     // header
  std::string bhf_id;                  // header
  std::optional<std::string> cmc_key;  // header, when sent
  std::string body;
  std::string result_cd;  // what the envelope said; empty without one
  int status = 0;         // 0 until answered, and when the connection was dropped
};

// What KRA holds for one taxpayer branch. Bodies are the texts as received.
struct KraBranchRecords {
  std::map<std::int64_t, std::string> sales;        // invcNo → saveTrnsSales body
  std::map<std::int64_t, std::string> receipts;     // invcNo → saveTrnsSalesReceipt body
  std::map<std::string, std::string> z_reports;     // rptDe → saveReportZ body
  std::map<std::string, std::string> items;         // itemCd → saveItem body
  std::map<std::int64_t, std::string> stock_moves;  // sarNo → insertStockIO body
  std::map<std::string, double> stock;              // itemCd → rsdQty of saveStockMaster
  std::map<std::int64_t, std::string> purchases;    // invcNo → insertTrnsPurchase body
  // "taskCd:dclDe:itemSeq" → the imptItemSttsCd last sent with updateImportItem
  std::map<std::string, std::string> import_decisions;
};

class KraEtimsFake {
 public:
  // Serving when constructed.
  explicit KraEtimsFake(const TestAuthority& authority);
  ~KraEtimsFake();
  KraEtimsFake(const KraEtimsFake&) = delete;
  KraEtimsFake& operator=(const KraEtimsFake&) = delete;

  // "https://127.0.0.1:<port>/etims-api"
  std::string base_url() const { return server_.origin() + "/etims-api"; }
  std::uint16_t port() const { return server_.port(); }
  TlsHandshakes handshakes() const { return server_.handshakes(); }

  // Returns the device as KRA holds it, identifiers and keys filled in.
  KraDeviceSetup add_device(KraDeviceSetup device);
  // KRA resets the serial: it can be initialised again (what it declared stays).
  void reset_device(const std::string& serial);

  // KRA's clock: the system's, or the test's own, in milliseconds since 1970;
  // the offset runs on top of either.
  void set_clock(std::function<std::int64_t()> now_ms);
  void set_clock_offset(std::chrono::milliseconds offset);
  std::int64_t now_ms() const;
  // The version `selectSwVersion` answers (default "1.0.0").
  void set_software_version(std::string version);
  // On (the default), sales, stock and import answers naming an item code that
  // saveItem never registered for the branch are refused.
  void set_check_item_codes(bool on);
  // On, a new sale or credit note must take the number after the branch's
  // highest (KRA's last before the device to begin with); off (the default),
  // numbers may arrive out of order, as from tills issuing from leased blocks.
  void set_require_consecutive_invoices(bool on);

  // Supplier sales to this branch, listed by selectTrnsPurchaseSalesList from
  // the KRA time they were added (yyyyMMddHHmmss; now when empty). `sale` is the
  // JSON object of one element of `saleList`.
  void add_supplier_sale(const std::string& tin, const std::string& bhf_id, std::string sale,
                         std::string at = {});
  // A customs import item of the branch (one element of `itemList`).
  void add_import_item(const std::string& tin, const std::string& bhf_id, std::string item,
                       std::string at = {});
  // A notice (one element of `noticeList`), listed from its own `regDt`.
  void add_notice(std::string notice);
  // The `clsList` and `itemClsList` arrays (JSON texts) in place of the defaults.
  void set_code_lists(std::string cls_list);
  void set_item_classes(std::string item_cls_list);

  // `times` requests to `endpoint` (its name, such as "saveTrnsSales") get the
  // failure; negative: every request from now on.
  void script(const std::string& endpoint, ScriptedFailure failure, int times = 1);
  void clear_scripts();

  std::vector<KraRequest> requests() const;
  std::vector<KraRequest> requests_to(const std::string& endpoint) const;
  void clear_requests();
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;

  KraBranchRecords records(const std::string& tin, const std::string& bhf_id) const;
  bool initialised(const std::string& serial) const;

  struct State;  // what KRA keeps, defined with the endpoints

 private:
  void serve(const httplib::Request& request, httplib::Response& response);

  LoopbackHttpsServer server_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  FailureScript script_;
  std::vector<KraRequest> requests_;
  std::uint64_t requests_generation_ = 0;  // counts clear_requests()
  std::unique_ptr<State> state_;
};

}  // namespace tavoro::fakes
