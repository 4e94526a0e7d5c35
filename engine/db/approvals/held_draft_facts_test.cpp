// A held journal's fingerprint was taken from its whole parsed draft when it was
// submitted; the inbox now reads most drafts from the parser's events. Both
// readings must agree on every draft, or a journal held before would read as
// changed since it was submitted.
#include "db/approvals/documents/held_draft_facts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tavoro::db {
namespace {

std::string facts_text(const core::Result<HeldDraftFacts>& facts) {
  if (!facts) return "error " + facts.error().code;
  core::Json lines = core::Json::array();
  for (const HeldDraftLine& line : facts->lines) {
    lines.push_back({line.account_id, line.amount, line.contact_id});
  }
  return core::Json{facts->date, facts->source, facts->source_ref, facts->reverses_id, lines}
      .dump();
}

struct DraftCase {
  const char* draft;
  bool stored_shape;  // read from the events, without building the whole value
};

TEST(HeldDraftFacts, EveryDraftReadsAsItsWholeValueDoes) {
  const DraftCase cases[] = {
      {R"({"date":"2024-02-05","memo":"Rent \"Feb\"\n","source":"manual","lines":[)"
       R"({"accountId":"a1","amount":40000},{"accountId":"a2","amount":-40000}]})",
       true},
      {R"({"lines":[{"amount":5,"dims":{"branch":"b1","tags":[1,[2]]},"contactId":"c9",)"
       R"("accountId":null}],"sourceRef":"r-1","reversesId":"e-1","extra":[{"date":"x"}]})",
       true},
      {R"({"lines":[],"date":2024,"source":true,"memo":{"nested":{"lines":1}}})", true},
      {R"({"lines":[{"amount":1,"accountId":"a","accountId":"b"}]})", false},
      {R"({"date":"1","date":"2","lines":[{"amount":1}]})", false},
      {R"({"lines":[{"amount":1,"contactId":{"id":"c"}}]})", false},
      {R"({"date":["2024"],"lines":[{"amount":1}]})", false},
      {R"({"lines":[{"amount":1.5}]})", false},
      {R"({"lines":[{"amount":"7"}]})", false},
      {R"({"lines":[{"accountId":"a"}]})", false},
      {R"({"lines":[{"amount":18446744073709551615}]})", false},
      {R"({"lines":[7]})", false},
      {R"({"lines":[[{"amount":1}]]})", false},
      {R"({"lines":{"amount":1}})", false},
      {R"({"lines":"none"})", false},
      {R"({"date":"2024-02-05"})", false},
      {R"([{"lines":[]}])", false},
      {R"("lines")", false},
      {R"({"lines":[]} trailing)", false},
      {R"({"lines":[{"amount":1}])", false},
  };
  for (const DraftCase& c : cases) {
    SCOPED_TRACE(c.draft);
    EXPECT_EQ(read_stored_draft_facts(c.draft).has_value(), c.stored_shape);
    EXPECT_EQ(facts_text(read_draft_facts(c.draft)), facts_text(read_draft_facts_whole(c.draft)));
  }
}

}  // namespace
}  // namespace tavoro::db
