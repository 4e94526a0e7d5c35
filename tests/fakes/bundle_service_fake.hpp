// A loopback HTTPS stand-in for the maker's download service as the interface
// bundle store uses it: "<base>/api-1/latest.json" answers the latest signed
// envelope and "<base>/objects/<sha256>" an object's bytes, where <base> ends in
// "/screens". Bundles are signed at test time with a MinisignKey. Every request
// is kept for the test to inspect; any path can be made to answer a status.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/loopback_https_server.hpp"
#include "fakes/minisign_key.hpp"
#include "fakes/test_authority.hpp"

namespace tavoro::fakes {

// Path to content.
using BundleContents = std::map<std::string, std::string>;

struct SignedBundle {
  std::string manifest;                        // the signed JSON text
  std::string envelope;                        // {"manifest":…,"signature":…}
  std::map<std::string, std::string> objects;  // sha256 to bytes
};

// Lower-case hexadecimal SHA-256.
std::string sha256_hex_of(std::string_view bytes);

// {"version", "shellApi", "createdAt", "files": {path: {"sha256", "size"}}}.
std::string bundle_manifest_json(std::string_view version, const BundleContents& files,
                                 std::uint64_t shell_api = 1);

// The envelope of a manifest text and a signature file (base64 of the file).
std::string bundle_envelope(std::string_view manifest, std::string_view signature_file);

SignedBundle make_signed_bundle(const MinisignKey& key, std::string_view version,
                                const BundleContents& files,
                                SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed);

class BundleServiceFake {
 public:
  // Serving when constructed.
  explicit BundleServiceFake(const TestAuthority& authority);
  ~BundleServiceFake() { stop(); }  // before the state its handler uses goes
  BundleServiceFake(const BundleServiceFake&) = delete;
  BundleServiceFake& operator=(const BundleServiceFake&) = delete;

  // "https://127.0.0.1:<port>/screens"
  std::string base_url() const { return server_.origin() + "/screens"; }

  // The bundle's envelope becomes the latest and its objects are served.
  void publish(const SignedBundle& bundle);
  void set_latest(std::string envelope_bytes);
  void set_object(std::string sha256, std::string bytes);
  // `path` below the base ("/api-1/latest.json"); answers `status` with no body.
  void set_status(std::string path, int status);

  // Paths below the base, in the order asked.
  std::vector<std::string> requests() const;
  std::vector<std::string> user_agents() const;
  void clear_requests();

  // While on, each request is recorded and then waits, unanswered, until it is off.
  void hold_answers(bool on);
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;

  void stop() {
    hold_answers(false);
    server_.stop();
  }

 private:
  void serve(const httplib::Request& request, httplib::Response& response);

  LoopbackHttpsServer server_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool holding_ = false;
  std::optional<std::string> latest_;
  std::map<std::string, std::string> objects_;
  std::map<std::string, int> statuses_;
  std::vector<std::string> requests_;
  std::vector<std::string> user_agents_;
};

}  // namespace tavoro::fakes
