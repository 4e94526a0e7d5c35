// The cloud ledger fake's server: routes, the install credential, scripted
// failures and what the test reads back.
#include "fakes/etims-ledger/etims_ledger_fake.hpp"

#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "core/json.hpp"
#include "core/sha256.hpp"
#include "fakes/etims-ledger/etims_ledger_state.hpp"
#include "fakes/kenya_time.hpp"

namespace tavoro::fakes {
namespace {

constexpr std::string_view kLedgerBasePath = "/api/etims/ledger/";

// Splits the authorized paths by handler: serve() sends these to ledger_numbering() and those of
// device_and_cloud_paths() to ledger_devices_and_cloud(). A path in neither list, and not open,
// answers 404, so a new operation has to be listed here or there.
const std::set<std::string>& numbering_paths() {
  static const std::set<std::string> paths = {"heartbeat", "allocate", "cloud/allocate",
                                              "block",     "settle",   "lease",
                                              "counter",   "zreport",  "zreport/days"};
  return paths;
}

const std::set<std::string>& device_and_cloud_paths() {
  static const std::set<std::string> paths = {"pair/start",  "till/revoke",   "cloud/document",
                                              "cloud/proof", "cloud/receipt", "cloud/archive"};
  return paths;
}

// The install an authorization names, or the refusal it gets.
LedgerReply check_install(EtimsLedgerFake::State& state, const std::optional<std::string>& header,
                          LedgerInstall*& caller) {
  // The caller stays null on every refusal. serve() takes a non-null caller as the sign that the
  // credential passed.
  caller = nullptr;
  static constexpr std::string_view kScheme = "EtimsInstall ";
  const LedgerReply unauthorized =
      ledger_refusal(401, "unauthorized", "This computer is not signed in to the eTIMS ledger.");
  if (!header || !header->starts_with(kScheme)) return unauthorized;
  const std::string credential = header->substr(kScheme.size());
  // The first dot divides id from token: "ins-404.0000" gives the id "ins-404" and the token
  // "0000". Without a dot there is no token to compare.
  const auto dot = credential.find('.');
  if (dot == std::string::npos) return unauthorized;
  const auto found = state.installs.find(credential.substr(0, dot));
  // An unknown install and a wrong token get the same answer.
  if (found == state.installs.end() || found->second.token != credential.substr(dot + 1)) {
    return unauthorized;
  }
  if (found->second.revoked) {
    return ledger_refusal(401, "revoked", "This computer was removed from the eTIMS device.");
  }
  // Revocation was tested first, so a removed till hears "revoked" even while its device is
  // switched off. The at() call throws if an install names a device that is not kept.
  if (state.devices.at(found->second.device_id).disabled) {
    return ledger_refusal(403, "disabled", "eTIMS is switched off for this device.");
  }
  caller = &found->second;
  return {};
}

}  // namespace

EtimsLedgerFake::EtimsLedgerFake(const TestAuthority& authority)
    : server_(authority), state_(std::make_unique<State>()) {
  // The route is registered before the server starts, and the handler needs state_, which the
  // initializer list has already built.
  server_.routes().Post(std::string(kLedgerBasePath) + "(.+)",
                        [this](const httplib::Request& request, httplib::Response& response) {
                          serve(request, response);
                        });
  server_.start();
}

EtimsLedgerFake::~EtimsLedgerFake() {
  {
    // stopping_ wakes a handler sleeping in a scripted delay. That handler must take the mutex
    // again to finish, so this scope ends and frees it before server_.stop().
    std::lock_guard hold(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  server_.stop();
}

void EtimsLedgerFake::serve(const httplib::Request& request, httplib::Response& response) {
  // The mutex is held for the whole request except during a scripted delay, so ledger operations
  // run one at a time and two computers cannot be given the same number.
  std::unique_lock hold(mutex_);
  const std::string path = request.path.substr(kLedgerBasePath.size());
  std::optional<std::string> authorization;
  if (request.has_header("authorization")) {
    authorization = request.get_header_value("authorization");
  }
  // Recorded with status 0 before anything is answered, so a test can see a request that is still
  // waiting.
  requests_.push_back({path, authorization, request.body, 0});
  const std::size_t index = requests_.size() - 1;
  // The delay below lets go of the mutex, and clear_requests() may run then. The index alone would
  // not show that the list was emptied.
  const std::uint64_t generation = requests_generation_;
  changed_.notify_all();

  // Taken before the path, credential and body are checked, so even a request that would be
  // refused uses up a scripted failure.
  const std::optional<ScriptedFailure> failure = script_.take(path);
  if (failure && failure->delay.count() > 0) {
    // Other requests are served during this wait. It ends early only when the fake is being
    // destroyed.
    changed_.wait_for(hold, failure->delay, [this] { return stopping_; });
  }
  int status = 0;
  // A failure that only delays does not answer here, and the request goes on to the real ledger
  // operation.
  if (failure && answer_scripted(*failure, request, response)) {
    status = failure->drop ? 0 : response.status;
  } else {
    // Read after any delay, so the operation runs at the time of the answer and not of the
    // arrival.
    const std::int64_t now = state_->clock.now_ms();
    const core::Json body = core::parse_json(request.body);
    LedgerReply reply;
    LedgerInstall* caller = nullptr;
    // These two calls are how a computer gets its credential, so they cannot be asked for one.
    const bool open_path = path == "register" || path == "pair/join";
    const bool known =
        open_path || numbering_paths().contains(path) || device_and_cloud_paths().contains(path);
    if (!known) {
      reply = ledger_refusal(404, "not_found", "There is no such eTIMS ledger request.");
    } else if (!open_path) {
      reply = check_install(*state_, authorization, caller);
    }
    // The checks run in the order path, credential, body. A call with both a wrong credential and
    // a body of "[1,2]" gets 401, not 400.
    if (known && (open_path || caller != nullptr)) {
      if (!body.is_object()) {
        reply = ledger_refusal(400, "invalid", "The request body must be a JSON object.");
      } else if (path == "register") {
        reply = ledger_register(*state_, body, now);
      } else if (path == "pair/join") {
        reply = ledger_pair_join(*state_, body, now);
      } else {
        // Set before the operation runs, so a call that the operation then refuses still counts as
        // a sign of life.
        caller->seen_at = now;
        reply = numbering_paths().contains(path)
                    ? ledger_numbering(*state_, path, *caller, body, now)
                    : ledger_devices_and_cloud(*state_, path, *caller, body, now);
      }
    }
    status = reply.status;
    response.status = reply.status;
    response.set_content(reply.body, "application/json");
  }
  // Suppose the request was at index 0, the list was cleared during its delay, and a new request
  // now sits at index 0. The changed generation keeps this status off the new one.
  if (generation == requests_generation_ && index < requests_.size()) {
    requests_[index].status = status;
  }
  changed_.notify_all();
}

void EtimsLedgerFake::set_clock(std::function<std::int64_t()> now_ms) {
  std::lock_guard hold(mutex_);
  // The source must not call back into this object: the clock is read with mutex_ held, and
  // locking it again on the same thread would deadlock.
  state_->clock.set_source(std::move(now_ms));
}

void EtimsLedgerFake::set_clock_offset(std::chrono::milliseconds offset) {
  std::lock_guard hold(mutex_);
  state_->clock.set_offset(offset.count());
}

std::int64_t EtimsLedgerFake::now_ms() const {
  std::lock_guard hold(mutex_);
  return state_->clock.now_ms();
}

void EtimsLedgerFake::set_default_settings(LedgerSettings settings) {
  std::lock_guard hold(mutex_);
  state_->default_settings = std::move(settings);
}

void EtimsLedgerFake::set_settings(const std::string& device_id, LedgerSettings settings) {
  std::lock_guard hold(mutex_);
  // An unknown device id is ignored without a sign to the caller.
  if (auto found = state_->devices.find(device_id); found != state_->devices.end()) {
    found->second.settings = std::move(settings);
  }
}

void EtimsLedgerFake::set_disabled(const std::string& device_id, bool disabled) {
  std::lock_guard hold(mutex_);
  if (auto found = state_->devices.find(device_id); found != state_->devices.end()) {
    found->second.disabled = disabled;
  }
}

void EtimsLedgerFake::set_pairing_lifetime(std::chrono::milliseconds lifetime) {
  std::lock_guard hold(mutex_);
  state_->pairing_lifetime_ms = lifetime.count();
}

void EtimsLedgerFake::add_cloud_document(std::string book_id, std::string doc_id,
                                         std::string ticket, std::string document) {
  std::lock_guard hold(mutex_);
  // Adding the same book and document again replaces both the ticket and the content.
  state_->cloud_documents[book_id + "/" + doc_id] = {std::move(ticket), std::move(document)};
}

void EtimsLedgerFake::set_cloud_station(std::string book_id, std::string device_id) {
  std::lock_guard hold(mutex_);
  state_->cloud_stations[std::move(book_id)] = std::move(device_id);
}

std::optional<LedgerStationProof> EtimsLedgerFake::take_station_proof(const std::string& proof) {
  std::lock_guard hold(mutex_);
  const auto found = state_->proofs.find(proof);
  // The expiry itself is already too late: a proof with expires_at 1000 is good at 999 and refused
  // at 1000.
  if (found == state_->proofs.end() || found->second.used ||
      found->second.expires_at <= state_->clock.now_ms()) {
    return std::nullopt;
  }
  // Marked as used before the install is looked at, so a proof of a removed computer is spent by
  // the attempt too.
  found->second.used = true;
  const LedgerInstall& install = state_->installs.at(found->second.install_id);
  if (install.revoked) return std::nullopt;
  const LedgerDevice& device = state_->devices.at(install.device_id);
  return LedgerStationProof{.book_id = found->second.book_id,
                            .install_id = install.id,
                            .device_id = device.id,
                            .serial = device.serial,
                            .tin = device.tin,
                            .bhf_id = device.bhf_id,
                            .name = install.name};
}

void EtimsLedgerFake::set_books_server(LedgerBooksServer server) {
  std::lock_guard hold(mutex_);
  // The server settings are captured by copy because the function is kept in the state after this
  // call returns. An empty result means the book reserved the document; a reply is the refusal to
  // pass on.
  state_->reserve_in_book = [server](const std::string& book_id, const std::string& doc_id,
                                     const std::string& ticket,
                                     const std::string& document) -> std::optional<LedgerReply> {
    // The book's fingerprint: {kind, originalRef, input} in that order, compact.
    const core::Json read = core::parse_json(document);
    // A field missing from the document becomes null and stays in the digest. The payload is
    // hashed under the name "input".
    const core::Json content{{"kind", read.value("kind", core::Json())},
                             {"originalRef", read.value("originalRef", core::Json())},
                             {"input", read.value("payload", core::Json())}};
    const std::string digest = core::to_hex_lower(core::sha256(content.dump()));
    httplib::SSLClient client(server.host_name, server.port);
    // The connection goes to the loopback address while the certificate is still checked against
    // host_name.
    client.set_hostname_addr_map({{server.host_name, "127.0.0.1"}});
    client.set_ca_cert_path(server.ca_file.c_str());
    client.enable_server_certificate_verification(true);
    const httplib::Headers headers{{"Authorization", "Bearer " + ticket}};
    const core::Json call{{"method", "etimsStationReserve"},
                          {"args", core::Json::array({doc_id, digest})}};
    const auto answer =
        client.Post("/v1/books/" + book_id + "/rpc", headers, call.dump(), "application/json");
    if (!answer) return ledger_refusal(503, "books", "The books server could not be reached.");
    // Parsing without exceptions turns a body that is not JSON into a value that is no object,
    // which ends in the general refusal message below.
    const core::Json reply = core::Json::parse(answer->body, nullptr, false);
    // Both the HTTP status and the "ok" field must agree, so a 200 with "ok" false is a refusal.
    if (answer->status == 200 && reply.is_object() && reply.value("ok", false)) return std::nullopt;
    const core::Json error = reply.is_object() ? reply.value("error", core::Json()) : core::Json();
    const std::string message =
        error.is_object() && error.value("message", core::Json()).is_string()
            ? error["message"].get<std::string>()
            : std::string("The books did not reserve this document.");
    return ledger_refusal(403, "book", message);
  };
}

void EtimsLedgerFake::script(const std::string& path, ScriptedFailure failure, int times) {
  std::lock_guard hold(mutex_);
  script_.add(path, std::move(failure), times);
}

void EtimsLedgerFake::clear_scripts() {
  std::lock_guard hold(mutex_);
  script_.clear();
}

std::vector<LedgerRequest> EtimsLedgerFake::requests() const {
  std::lock_guard hold(mutex_);
  return requests_;
}

std::vector<LedgerRequest> EtimsLedgerFake::requests_to(const std::string& path) const {
  std::lock_guard hold(mutex_);
  std::vector<LedgerRequest> found;
  for (const LedgerRequest& request : requests_) {
    if (request.path == path) found.push_back(request);
  }
  return found;
}

void EtimsLedgerFake::clear_requests() {
  std::lock_guard hold(mutex_);
  requests_.clear();
  // Tells a request still in its delay that its entry is gone, so serve() does not write a status
  // into the new list.
  ++requests_generation_;
}

bool EtimsLedgerFake::wait_for_requests(std::size_t count,
                                        std::chrono::milliseconds timeout) const {
  std::unique_lock hold(mutex_);
  // Counts requests received since the last clear, answered or not. To read a final status, a test
  // must also wait for the answer.
  return changed_.wait_for(hold, timeout, [&] { return requests_.size() >= count; });
}

std::vector<std::string> EtimsLedgerFake::device_ids() const {
  std::lock_guard hold(mutex_);
  std::vector<std::string> ids;
  for (const auto& [id, device] : state_->devices) ids.push_back(id);
  return ids;
}

std::optional<LedgerDeviceView> EtimsLedgerFake::device(const std::string& device_id) const {
  std::lock_guard hold(mutex_);
  const auto found = state_->devices.find(device_id);
  if (found == state_->devices.end()) return std::nullopt;
  const LedgerDevice& device = found->second;
  // The values are matched to the fields of LedgerDeviceView by position, so a field added there
  // needs its value at the same place here. The two empty lists at the end are filled below.
  LedgerDeviceView view{device.id,
                        device.tin,
                        device.bhf_id,
                        device.serial,
                        device.last_invc_no,
                        device.last_rcpt_no,
                        device.last_rpt_no,
                        device.normal_cents,
                        device.return_cents,
                        device.lease_holder,
                        {},
                        {}};
  for (const std::string& id : device.installs) {
    const LedgerInstall& install = state_->installs.at(id);
    view.installs.push_back(
        {install.id, install.token, install.name, install.role, install.revoked});
  }
  for (const auto& [ref, doc] : device.docs) view.refs.push_back(ref);
  return view;
}

std::optional<std::string> EtimsLedgerFake::archive_of(const std::string& ref) const {
  std::lock_guard hold(mutex_);
  // Looks through all devices because the caller names no device; the first one holding the
  // reference wins.
  for (const auto& [id, device] : state_->devices) {
    if (auto found = device.archives.find(ref); found != device.archives.end()) {
      return found->second;
    }
  }
  return std::nullopt;
}

}  // namespace tavoro::fakes
