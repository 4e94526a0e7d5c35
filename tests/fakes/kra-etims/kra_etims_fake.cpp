// The KRA fake's server: routes, scripted failures, the envelope and what the
// test reads back.
#include "fakes/kra-etims/kra_etims_fake.hpp"

#include <openssl/rand.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "core/json.hpp"
#include "fakes/kenya_time.hpp"
#include "fakes/kra-etims/kra_etims_state.hpp"

namespace tavoro::fakes {
namespace {

using core::Json;

// Runs a loopback server that answers KRA calls from in-memory state and lets a test steer and
// inspect it. Each POST goes through `serve`, which logs the request, applies a scripted failure
// if one is due, otherwise asks `answer_kra_call`, and then writes the outcome back into the log.
// Server threads and the test's thread share the state, scripts and log under one mutex. The
// condition variable signals arrivals, answers and shutdown.
constexpr std::string_view kKraBasePath = "/etims-api/";

std::string random_key_text(std::size_t bytes) {
  // The 32 symbols divide the 256 byte values evenly, so `byte % 32` favours no character: byte 33
  // gives index 1, 'B'. Another alphabet length could skew the result.
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::vector<unsigned char> raw(bytes);
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
    throw std::runtime_error("KRA fake: no random bytes");
  }
  std::string text;
  for (unsigned char byte : raw) text += kAlphabet[byte % 32];
  return text;
}

std::optional<std::string> header_of(const httplib::Request& request, const char* name) {
  if (!request.has_header(name)) return std::nullopt;
  return request.get_header_value(name);
}

std::string envelope_text(const KraReply& reply, const std::string& now) {
  Json envelope = Json::object();
  envelope["resultCd"] = reply.result_cd;
  envelope["resultMsg"] = reply.result_msg;
  envelope["resultDt"] = now;
  // The data is parsed so that it nests as JSON instead of arriving as a quoted string; empty data
  // becomes null.
  envelope["data"] = reply.data.empty() ? Json(nullptr) : core::parse_json(reply.data);
  return envelope.dump();
}

}  // namespace

KraEtimsFake::KraEtimsFake(const TestAuthority& authority)
    : server_(authority), state_(std::make_unique<State>()) {
  state_->cls_list = default_kra_code_lists();
  state_->item_cls_list = default_kra_item_classes();
  // The pattern admits only letters after the base path, so the `substr` in `serve` always has a
  // prefix to cut. Other paths never reach `serve` and are not logged.
  server_.routes().Post(std::string(kKraBasePath) + "([A-Za-z]+)",
                        [this](const httplib::Request& request, httplib::Response& response) {
                          serve(request, response);
                        });
  server_.start();
}

KraEtimsFake::~KraEtimsFake() {
  {
    // The flag is set under the mutex so that a handler about to wait out a delay cannot miss it.
    // The lock must be released before `stop()`, because a woken handler needs the mutex to
    // finish.
    std::lock_guard hold(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  server_.stop();
}

void KraEtimsFake::serve(const httplib::Request& request, httplib::Response& response) {
  std::unique_lock hold(mutex_);
  KraCall call;
  call.endpoint = request.path.substr(kKraBasePath.size());
  call.content_type = request.get_header_value("Content-Type");
  call.tin = header_of(request, "tin");
  call.bhf_id = header_of(request, "bhfId");
  call.cmc_key = header_of(request, "cmcKey");
  call.body = request.body;
  // Kept at once, so a test sees a request that is still waiting to be answered.
  requests_.push_back({call.endpoint,
                       call.content_type,
                       call.tin.value_or(""),
                       call.bhf_id.value_or(""),
                       call.cmc_key,
                       call.body,
                       {},
                       0});
  // The index alone cannot identify this entry later, since `clear_requests` may run while a delay
  // has the mutex released. The generation tells whether the log is still the same one.
  const std::size_t index = requests_.size() - 1;
  const std::uint64_t generation = requests_generation_;
  changed_.notify_all();
  // A copy, not a reference: other requests may grow the vector during the delay and move its
  // elements.
  KraRequest seen = requests_.back();

  const std::optional<ScriptedFailure> failure = script_.take(call.endpoint);
  if (failure && failure->delay.count() > 0) {
    // Waiting releases the mutex, so other requests and the test carry on meanwhile. Shutdown ends
    // the delay early.
    changed_.wait_for(hold, failure->delay, [this] { return stopping_; });
  }
  // Read after the delay, so the envelope carries the time of the answer, not of the arrival.
  call.now = kenya_datetime(state_->clock.now_ms());
  // Scripts come before the endpoint check, so even an unknown endpoint can be given a failure. A
  // scripted result code travels in a normal envelope and leaves the state untouched; a failure
  // that `answer_scripted` does not answer falls through to the ordinary reply.
  if (failure && failure->result_code) {
    KraReply reply;
    reply.result_cd = *failure->result_code;
    reply.result_msg = failure->result_message;
    seen.result_cd = reply.result_cd;
    seen.status = 200;
    response.set_content(envelope_text(reply, call.now), "application/json");
  } else if (failure && answer_scripted(*failure, request, response)) {
    seen.status = failure->drop ? 0 : response.status;
  } else if (!kra_endpoints().contains(call.endpoint)) {
    response.status = 404;
    seen.status = 404;
  } else {
    const KraReply reply = answer_kra_call(*state_, call);
    seen.status = reply.status;
    response.status = reply.status;
    if (reply.status == 200) {
      seen.result_cd = reply.result_cd;
      response.set_content(envelope_text(reply, call.now), "application/json");
    }
  }
  // Example: a request waits at index 2 in generation 0, the log is cleared, and three new
  // requests arrive. Index 2 exists again but belongs to another request, and the changed
  // generation stops the overwrite.
  if (generation == requests_generation_ && index < requests_.size()) {
    requests_[index] = std::move(seen);
  }
  changed_.notify_all();
}

KraDeviceSetup KraEtimsFake::add_device(KraDeviceSetup device) {
  // Only empty fields are filled, so a test can fix any of them: serial "A1" yields "DVCA1",
  // "KRACU0A1" and "MRCA1".
  if (device.dvc_id.empty()) device.dvc_id = "DVC" + device.serial;
  if (device.sdc_id.empty()) device.sdc_id = "KRACU0" + device.serial;
  if (device.mrc_no.empty()) device.mrc_no = "MRC" + device.serial;
  if (device.cmc_key.empty()) device.cmc_key = random_key_text(32);
  if (device.sign_key.empty()) device.sign_key = random_key_text(16);
  if (device.intrl_key.empty()) device.intrl_key = random_key_text(32);
  std::lock_guard hold(mutex_);
  // Adding a serial again replaces its setup but does not undo its initialisation; `reset_device`
  // does that.
  state_->devices[device.serial] = device;
  return device;
}

void KraEtimsFake::reset_device(const std::string& serial) {
  std::lock_guard hold(mutex_);
  state_->initialised.erase(serial);
}

void KraEtimsFake::set_clock(std::function<std::int64_t()> now_ms) {
  std::lock_guard hold(mutex_);
  state_->clock.set_source(std::move(now_ms));
}

void KraEtimsFake::set_clock_offset(std::chrono::milliseconds offset) {
  std::lock_guard hold(mutex_);
  state_->clock.set_offset(offset.count());
}

std::int64_t KraEtimsFake::now_ms() const {
  std::lock_guard hold(mutex_);
  return state_->clock.now_ms();
}

void KraEtimsFake::set_software_version(std::string version) {
  std::lock_guard hold(mutex_);
  state_->software_version = std::move(version);
}

void KraEtimsFake::set_check_item_codes(bool on) {
  std::lock_guard hold(mutex_);
  state_->check_item_codes = on;
}

void KraEtimsFake::set_require_consecutive_invoices(bool on) {
  std::lock_guard hold(mutex_);
  state_->consecutive_invoices = on;
}

void KraEtimsFake::add_supplier_sale(const std::string& tin, const std::string& bhf_id,
                                     std::string sale, std::string at) {
  std::lock_guard hold(mutex_);
  // An empty time is taken from the fake's own clock, so it follows `set_clock` and
  // `set_clock_offset`.
  if (at.empty()) at = kenya_datetime(state_->clock.now_ms());
  state_->stations[kra_branch_key(tin, bhf_id)].supplier_sales.push_back(
      {std::move(at), std::move(sale)});
}

void KraEtimsFake::add_import_item(const std::string& tin, const std::string& bhf_id,
                                   std::string item, std::string at) {
  std::lock_guard hold(mutex_);
  if (at.empty()) at = kenya_datetime(state_->clock.now_ms());
  state_->stations[kra_branch_key(tin, bhf_id)].import_items.push_back(
      {std::move(at), std::move(item)});
}

void KraEtimsFake::add_notice(std::string notice) {
  std::lock_guard hold(mutex_);
  state_->notices.push_back(std::move(notice));
}

void KraEtimsFake::set_code_lists(std::string cls_list) {
  std::lock_guard hold(mutex_);
  state_->cls_list = std::move(cls_list);
  // Both list setters move this one timestamp, so a change to either list counts as a change to
  // both.
  state_->lists_changed_at = kenya_datetime(state_->clock.now_ms());
}

void KraEtimsFake::set_item_classes(std::string item_cls_list) {
  std::lock_guard hold(mutex_);
  state_->item_cls_list = std::move(item_cls_list);
  state_->lists_changed_at = kenya_datetime(state_->clock.now_ms());
}

void KraEtimsFake::script(const std::string& endpoint, ScriptedFailure failure, int times) {
  std::lock_guard hold(mutex_);
  script_.add(endpoint, std::move(failure), times);
}

void KraEtimsFake::clear_scripts() {
  std::lock_guard hold(mutex_);
  // A failure already taken by a waiting request still applies to it.
  script_.clear();
}

std::vector<KraRequest> KraEtimsFake::requests() const {
  std::lock_guard hold(mutex_);
  return requests_;
}

std::vector<KraRequest> KraEtimsFake::requests_to(const std::string& endpoint) const {
  std::lock_guard hold(mutex_);
  std::vector<KraRequest> found;
  for (const KraRequest& request : requests_) {
    if (request.endpoint == endpoint) found.push_back(request);
  }
  return found;
}

void KraEtimsFake::clear_requests() {
  std::lock_guard hold(mutex_);
  requests_.clear();
  // Makes requests still being answered drop their result instead of writing it into the new log.
  ++requests_generation_;
}

bool KraEtimsFake::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock hold(mutex_);
  // Counts arrivals since the last clear, not answers, so an entry may still have status 0 when
  // this returns true. False means the timeout passed first.
  return changed_.wait_for(hold, timeout, [&] { return requests_.size() >= count; });
}

KraBranchRecords KraEtimsFake::records(const std::string& tin, const std::string& bhf_id) const {
  std::lock_guard hold(mutex_);
  // `find` rather than `[]`, so asking about an unknown branch yields empty records without
  // creating the branch.
  const auto found = state_->stations.find(kra_branch_key(tin, bhf_id));
  return found == state_->stations.end() ? KraBranchRecords{} : found->second.records;
}

bool KraEtimsFake::initialised(const std::string& serial) const {
  std::lock_guard hold(mutex_);
  return state_->initialised.contains(serial);
}

}  // namespace tavoro::fakes
