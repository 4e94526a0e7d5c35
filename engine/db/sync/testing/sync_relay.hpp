// A stand-in for the sync service, in process: one ordered feed of batches and
// the referee of claims, first come first served per opaque key, as the
// loopback web service does it; and a seeded source of the faults a network
// brings (lost messages, repeated and late pages, devices cut off a while).
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/json.hpp"

namespace tavoro::db::test_support {

// splitmix64: the same numbers from a seed on every platform and library, so a
// failing seed reproduces anywhere.
class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // From 0 below `bound` (at least 1).
  std::uint64_t below(std::uint64_t bound) { return next() % bound; }
  // True with the chance percent / 100.
  bool chance(std::uint64_t percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

// One accepted batch as the feed hands it back.
struct RelayBatch {
  std::uint64_t seq = 0;
  std::string batch_id;
  std::string device;
  core::Json ops;
  core::Json claims;
};

struct RelayPage {
  std::vector<RelayBatch> batches;
  std::uint64_t head = 0;
};

struct PushReply {
  bool ok = false;
  // The claim ids refused: another device's claim is the key's head now.
  std::vector<std::string> conflicts;
};

class SyncRelay {
 public:
  // Taken whole or not at all. A batch id already in the feed is answered as
  // accepted, before its claims are looked at: a push repeated because its
  // answer was lost must not be refused by the heads it set itself.
  PushReply push(std::string_view device, std::string_view batch_id, const core::Json& ops,
                 const core::Json& claims) {
    PushReply reply;
    for (const RelayBatch& batch : feed_) {
      if (batch.batch_id == batch_id) {
        reply.ok = true;
        return reply;
      }
    }
    // In the batch's order: a later claim of one key stands on an earlier one
    // of the same batch, whose id is its base.
    auto heads = heads_;
    for (const core::Json& claim : claims) {
      const core::Json& key = claim["key"];
      if (!key.is_string()) continue;
      std::string& head = heads[key.get<std::string>()];
      if (head != claim["base"].get<std::string>()) {
        reply.conflicts.push_back(claim["claimId"].get<std::string>());
      } else {
        head = claim["claimId"].get<std::string>();
      }
    }
    if (!reply.conflicts.empty()) return reply;
    heads_ = std::move(heads);
    RelayBatch batch;
    batch.seq = feed_.size() + 1;
    batch.batch_id = std::string(batch_id);
    batch.device = std::string(device);
    batch.ops = ops;
    batch.claims = claims;
    feed_.push_back(std::move(batch));
    reply.ok = true;
    return reply;
  }

  RelayPage since(std::uint64_t cursor) const {
    RelayPage page;
    page.head = feed_.size();
    for (std::uint64_t seq = cursor + 1; seq <= feed_.size(); ++seq) {
      page.batches.push_back(feed_[seq - 1]);
    }
    return page;
  }

  std::uint64_t head() const { return feed_.size(); }
  const std::vector<RelayBatch>& feed() const { return feed_; }

 private:
  std::vector<RelayBatch> feed_;
  std::map<std::string, std::string, std::less<>> heads_;
};

// How often the network misbehaves, in percent of the messages.
struct NetworkFaults {
  std::uint64_t drop_request = 0;
  std::uint64_t drop_reply = 0;
  std::uint64_t drop_page = 0;
  std::uint64_t repeat_page = 0;
  std::uint64_t hold_page = 0;  // delivered later, after newer ones
};

}  // namespace tavoro::db::test_support
