// The fake download service and the signed bundles it serves.
#include "fakes/bundle_service_fake.hpp"

#include <openssl/evp.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace tavoro::fakes {
namespace {

// serve() cuts this prefix off by length, so recorded paths and the keys of statuses_ begin at the
// slash after it: "/screens/api-1/latest.json" is kept as "/api-1/latest.json".
constexpr std::string_view kBasePath = "/screens";
constexpr std::string_view kLatestPath = "/api-1/latest.json";
constexpr std::string_view kObjectsPath = "/objects/";

}  // namespace

std::string sha256_hex_of(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("sha256 failed");
  }
  std::string hex;
  // Two hex digits and the terminating null that snprintf writes.
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

std::string bundle_manifest_json(std::string_view version, const BundleContents& files,
                                 std::uint64_t shell_api) {
  // ordered_json keeps the fields in the order they are added, so the same arguments give the same
  // text.
  nlohmann::ordered_json manifest;
  manifest["version"] = version;
  manifest["shellApi"] = shell_api;
  manifest["createdAt"] = "2026-01-01T00:00:00.000Z";
  manifest["files"] = nlohmann::ordered_json::object();
  for (const auto& [path, content] : files) {
    // nlohmann reads a list of pairs that start with a string as an object, so this stores
    // {"sha256": …, "size": …} and not an array.
    manifest["files"][path] = {{"sha256", sha256_hex_of(content)}, {"size", content.size()}};
  }
  return manifest.dump();
}

std::string bundle_envelope(std::string_view manifest, std::string_view signature_file) {
  nlohmann::ordered_json envelope;
  // The manifest goes in as a JSON string, not as a nested object, so a reader gets back the exact
  // bytes that were signed.
  envelope["manifest"] = manifest;
  envelope["signature"] = base64_encode(signature_file);
  return envelope.dump();
}

SignedBundle make_signed_bundle(const MinisignKey& key, std::string_view version,
                                const BundleContents& files, SignatureAlgorithm algorithm) {
  SignedBundle bundle;
  bundle.manifest = bundle_manifest_json(version, files);
  bundle.envelope = bundle_envelope(bundle.manifest, key.sign(bundle.manifest, algorithm));
  // Objects are keyed by their digest, so two paths with the same content share one entry.
  for (const auto& [path, content] : files) bundle.objects[sha256_hex_of(content)] = content;
  return bundle;
}

BundleServiceFake::BundleServiceFake(const TestAuthority& authority) : server_(authority) {
  server_.routes().Get(std::string(kBasePath) + "/(.*)",
                       [this](const httplib::Request& request, httplib::Response& response) {
                         serve(request, response);
                       });
  server_.start();
}

void BundleServiceFake::serve(const httplib::Request& request, httplib::Response& response) {
  std::unique_lock hold(mutex_);
  const std::string path = request.path.substr(kBasePath.size());
  requests_.push_back(path);
  user_agents_.push_back(request.get_header_value("User-Agent"));
  // The request is recorded and announced before the wait below, which lets wait_for_requests()
  // see a request that is still held.
  changed_.notify_all();
  // Waiting releases the mutex, so the test can call the setters meanwhile. What they set is what
  // the held request is then answered from.
  changed_.wait(hold, [this] { return !holding_; });
  // A set status comes first and hides a published envelope or object at the same path.
  if (auto status = statuses_.find(path); status != statuses_.end()) {
    response.status = status->second;
    return;
  }
  if (path == kLatestPath && latest_) {
    response.set_content(*latest_, "application/json");
    return;
  }
  if (path.starts_with(kObjectsPath)) {
    if (auto object = objects_.find(path.substr(kObjectsPath.size())); object != objects_.end()) {
      response.set_content(object->second, "application/octet-stream");
      return;
    }
  }
  response.status = 404;
}

void BundleServiceFake::publish(const SignedBundle& bundle) {
  std::lock_guard hold(mutex_);
  latest_ = bundle.envelope;
  // Objects are added to those already served. Publishing a second bundle replaces the latest
  // envelope but leaves the first bundle's objects reachable.
  for (const auto& [sha, bytes] : bundle.objects) objects_[sha] = bytes;
}

void BundleServiceFake::set_latest(std::string envelope_bytes) {
  std::lock_guard hold(mutex_);
  latest_ = std::move(envelope_bytes);
}

void BundleServiceFake::set_object(std::string sha256, std::string bytes) {
  std::lock_guard hold(mutex_);
  objects_[std::move(sha256)] = std::move(bytes);
}

void BundleServiceFake::set_status(std::string path, int status) {
  std::lock_guard hold(mutex_);
  statuses_[std::move(path)] = status;
}

std::vector<std::string> BundleServiceFake::requests() const {
  std::lock_guard hold(mutex_);
  return requests_;
}

std::vector<std::string> BundleServiceFake::user_agents() const {
  std::lock_guard hold(mutex_);
  return user_agents_;
}

void BundleServiceFake::hold_answers(bool on) {
  std::lock_guard hold(mutex_);
  holding_ = on;
  changed_.notify_all();
}

bool BundleServiceFake::wait_for_requests(std::size_t count,
                                          std::chrono::milliseconds timeout) const {
  std::unique_lock hold(mutex_);
  // Counts requests since the last clear_requests(), held ones included, and gives false when the
  // timeout passes first.
  return changed_.wait_for(hold, timeout, [&] { return requests_.size() >= count; });
}

void BundleServiceFake::clear_requests() {
  std::lock_guard hold(mutex_);
  // Both lists are emptied together so that an index still means the same request in each.
  requests_.clear();
  user_agents_.clear();
}

}  // namespace tavoro::fakes
