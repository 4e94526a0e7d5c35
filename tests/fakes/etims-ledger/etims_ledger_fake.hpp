// A loopback HTTPS stand-in for the maker's eTIMS cloud ledger under
// "<origin>/api/etims/ledger/": it keeps the shared KRA devices with their
// installs (one master, paired tills), the receipt-number series and running
// totals, the offline lease with its number blocks, the record series, the
// closed days, the pairings it relays and the cloud station's references and
// archives. Every path but "register" and "pair/join" needs the install's
// authorization "EtimsInstall <installId>.<installToken>"; an unknown or wrong
// credential answers 401 "unauthorized", a removed till 401 "revoked", and a
// device switched off 403 "disabled". Two agents given the same origin share one
// device through it. Failures are scripted per path.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fakes/loopback_https_server.hpp"
#include "fakes/scripted_failure.hpp"
#include "fakes/test_authority.hpp"

namespace tavoro::fakes {

struct LedgerSettings {
  std::string client_version = "1.0.0";
  double offline_days = 10;
  std::int64_t offline_amount_kes = 20'000'000;
  std::int64_t heartbeat_seconds = 60;
  std::int64_t block_size = 50;
};

// One request as received.
struct LedgerRequest {
  std::string path;  // below the base, such as "allocate" or "pair/join"
  std::optional<std::string> authorization;
  std::string body;
  int status = 0;  // 0 until answered, and when the connection was dropped
};

// One computer of a device, as the ledger knows it.
struct LedgerInstallView {
  std::string install_id;
  std::string install_token;
  std::string name;
  std::string role;  // "master" or "till"
  bool revoked = false;
};

// A shared device and where its series stand.
struct LedgerDeviceView {
  std::string device_id;
  std::string tin;
  std::string bhf_id;
  std::string serial;
  std::int64_t last_invc_no = 0;
  std::int64_t last_rcpt_no = 0;
  std::int64_t last_rpt_no = 0;
  std::int64_t normal_cents = 0;
  std::int64_t return_cents = 0;
  std::string lease_holder;                 // install id, empty when nobody holds it
  std::vector<LedgerInstallView> installs;  // in the order they came
  std::vector<std::string> refs;            // documents numbered, in reference order
};

// Who a station proof names: the cloud book it was asked for, and the computer
// and KRA device that asked.
struct LedgerStationProof {
  std::string book_id;
  std::string install_id;
  std::string device_id;
  std::string serial;
  std::string tin;
  std::string bhf_id;
  std::string name;  // the computer's name
};

// Where the maker's books server listens: the ledger reserves a cloud book's
// document there, under the station's ticket, before it numbers it.
struct LedgerBooksServer {
  std::string host_name;   // the name its certificate carries
  std::uint16_t port = 0;  // on 127.0.0.1
  std::string ca_file;     // the certificate to trust, as PEM
};

class EtimsLedgerFake {
 public:
  // Serving when constructed.
  explicit EtimsLedgerFake(const TestAuthority& authority);
  ~EtimsLedgerFake();
  EtimsLedgerFake(const EtimsLedgerFake&) = delete;
  EtimsLedgerFake& operator=(const EtimsLedgerFake&) = delete;

  // The service address an agent is given ("https://127.0.0.1:<port>").
  std::string api_base() const { return server_.origin(); }
  std::uint16_t port() const { return server_.port(); }

  // The ledger's clock (days close by it): the system's, or the test's own,
  // in milliseconds since 1970; the offset runs on top of either.
  void set_clock(std::function<std::int64_t()> now_ms);
  void set_clock_offset(std::chrono::milliseconds offset);
  std::int64_t now_ms() const;
  // The settings of devices registered from now on, or of one device.
  void set_default_settings(LedgerSettings settings);
  void set_settings(const std::string& device_id, LedgerSettings settings);
  // A device switched off answers every install of it 403 "disabled".
  void set_disabled(const std::string& device_id, bool disabled);
  // How long a pairing id stays valid (default ten minutes).
  void set_pairing_lifetime(std::chrono::milliseconds lifetime);

  // A document of a cloud book, answered by "cloud/document" to the ticket given
  // here; `document` is the JSON object {ref, kind, originalRef, payload}.
  void add_cloud_document(std::string book_id, std::string doc_id, std::string ticket,
                          std::string document);
  // Only this device's installs get a proof for the book (without it, any does).
  void set_cloud_station(std::string book_id, std::string device_id);
  // What the web service asks of a proof a station hands it, as the ledger's own
  // service does: a proof is good once, until its expiresAt, and only while its
  // computer is still one of the device's. None for any other.
  std::optional<LedgerStationProof> take_station_proof(const std::string& proof);
  // From now on a new cloud reference is numbered only once the book reserved
  // its document for the station, under the station's ticket: etimsStationReserve
  // with the document's id and the book's fingerprint of the content the ledger
  // read to the station, so a document changed in the book since is not
  // numbered. A refusal of the book is the allocation's, 403 "book" with the
  // book's message.
  void set_books_server(LedgerBooksServer server);

  // `times` requests to `path` (below the base) get the failure; negative: all.
  void script(const std::string& path, ScriptedFailure failure, int times = 1);
  void clear_scripts();

  std::vector<LedgerRequest> requests() const;
  std::vector<LedgerRequest> requests_to(const std::string& path) const;
  void clear_requests();
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;

  std::vector<std::string> device_ids() const;
  std::optional<LedgerDeviceView> device(const std::string& device_id) const;
  // The archive text last posted for a cloud reference.
  std::optional<std::string> archive_of(const std::string& ref) const;

  struct State;  // what the ledger keeps, defined with the operations

 private:
  void serve(const httplib::Request& request, httplib::Response& response);

  LoopbackHttpsServer server_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  FailureScript script_;
  std::vector<LedgerRequest> requests_;
  std::uint64_t requests_generation_ = 0;  // counts clear_requests()
  std::unique_ptr<State> state_;
};

}  // namespace tavoro::fakes
