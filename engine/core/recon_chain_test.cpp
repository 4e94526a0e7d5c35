/*
 * Checks the device event chain from the written detail up to the walk that reports the first
 * break. One test compares a hash with a fixed digest, which holds the hashed byte layout in
 * place. The walk tests instead take hashes from recon_event_hash itself, so they show that events
 * agree with one another, whatever the digest. Each tampered case starts from an intact chain and
 * names the seq and the fault the walk must stop at.
 */
#include "core/recon_chain.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavoro::core {
namespace {

// A first event that links to the genesis hash, with detail and hash still empty. Tests that need
// a whole event fill those in.
ReconEvent first_event() {
  ReconEvent event;
  event.id = "e1";
  event.device_id = "d1";
  event.seq = 1;
  event.at = "2024-03-01T09:30:00.000Z";
  event.action = "journal.post";
  event.prev_hash = std::string(kReconGenesisHash);
  return event;
}

TEST(ReconChain, DetailIsSortedAndHashedAsOneString) {
  // b goes in before a, so text that kept insertion order would fail below.
  Json detail = Json::object();
  detail["b"] = 1;
  detail["a"] = "x/\xc3\xa9";  // a solidus and a non-ASCII letter stay as they are
  const auto text = recon_detail_text(detail);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "{\"a\":\"x/\xc3\xa9\",\"b\":1}");

  ReconEvent event = first_event();
  event.detail = *text;
  // The array ["tavoro.recon.v1","e1","d1",1,...,"{\"a\":...}","000…"] hashed.
  EXPECT_EQ(recon_event_hash(event),
            "5fe51d533f3eb5aa6abdf5c142e81e95166e855997f65329d7f304cd00b65305");
}

TEST(ReconChain, DetailSizeLimitCountsTheWrittenText) {
  // A JSON string's text is its content plus two quotation marks.
  const Json at_limit = std::string(kMaxReconDetailBytes - 2, 'a');
  EXPECT_TRUE(recon_detail_text(at_limit));
  // One more letter gives 1,048,575 + 2 = 1,048,577 bytes, one over the limit.
  const Json over_limit = std::string(kMaxReconDetailBytes - 1, 'a');
  const auto refused = recon_detail_text(over_limit);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "INVALID_INPUT");
  EXPECT_EQ(refused.error().message,
            "This record is too large to share with your other devices. Shorten its notes and try "
            "again");
  // The writer refuses this byte with INVALID_INPUT, but recon_detail_text turns each writer
  // failure into STORAGE_ERROR; INVALID_INPUT from it means size alone.
  EXPECT_EQ(recon_detail_text(Json(std::string("\xff"))).error().code, "STORAGE_ERROR");
}

std::vector<ReconEvent> chain_of_three() {
  std::vector<ReconEvent> events;
  std::string previous(kReconGenesisHash);
  for (int i = 1; i <= 3; ++i) {
    ReconEvent event = first_event();
    event.id = "e" + std::to_string(i);
    event.seq = i;
    event.detail = "{}";
    event.prev_hash = previous;
    // The hash covers id, seq, detail and prev_hash, so it is taken only once they are set, and
    // then becomes the next event's prev_hash.
    event.hash = *recon_event_hash(event);
    previous = event.hash;
    events.push_back(event);
  }
  return events;
}

TEST(ReconChain, FindsTheFirstBreak) {
  EXPECT_EQ(find_recon_chain_break(chain_of_three()), std::nullopt);
  EXPECT_EQ(find_recon_chain_break({}), std::nullopt);

  struct Case {
    const char* name;
    void (*tamper)(std::vector<ReconEvent>&);
    ReconChainBreak expected;
  };
  // Expected is the seq of the event where the walk stops. Without the middle event the walk sees
  // 1 then 3, and 3 is not 1 + 1, so Sequence is reported although the link is broken too. The
  // relinked event's hash no longer fits either, but the link is compared first.
  const Case cases[] = {
      {"changed detail", [](auto& e) { e[1].detail = R"({"x":1})"; }, {2, ReconChainFault::Hash}},
      {"changed action", [](auto& e) { e[2].action = "rule.save"; }, {3, ReconChainFault::Hash}},
      {"missing middle event",
       [](auto& e) { e.erase(e.begin() + 1); },
       {3, ReconChainFault::Sequence}},
      {"chain not starting at 1",
       [](auto& e) { e.erase(e.begin()); },
       {2, ReconChainFault::Sequence}},
      {"relinked event",
       [](auto& e) { e[1].prev_hash = std::string(kReconGenesisHash); },
       {2, ReconChainFault::Link}},
  };
  for (const Case& c : cases) {
    std::vector<ReconEvent> events = chain_of_three();
    c.tamper(events);
    EXPECT_EQ(find_recon_chain_break(events), c.expected) << c.name;
  }
}

TEST(ReconChain, ALinkAfterAnyStoredSeqIsCheckedWithoutOverflow) {
  const std::vector<ReconEvent> events = chain_of_three();
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  ReconEvent wrapped = events[0];
  // The largest seq plus one would wrap to this value on common hardware and seem to follow on;
  // signed overflow is undefined in any case, so the guard answers before the sum.
  wrapped.seq = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(recon_link_fault(kLargest, events[0].prev_hash, wrapped), ReconChainFault::Sequence);
  EXPECT_EQ(recon_link_fault(0, kReconGenesisHash, events[0]), std::nullopt);
  EXPECT_EQ(recon_link_fault(1, events[0].hash, events[1]), std::nullopt);
  // Seq 3 after 1 fails before prev_hash is compared.
  EXPECT_EQ(recon_link_fault(1, events[0].hash, events[2]), ReconChainFault::Sequence);
}

}  // namespace
}  // namespace tavoro::core
