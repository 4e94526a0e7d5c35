#include "db/entry/surface_call.hpp"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavoro::db {
namespace {

using core::Json;

// An open book as the surface sees it: records every engine call and guard
// check, answers references from a fixed set and replies with `reply`.
struct RecordingBook {
  // The arguments are kept as one JSON array, so a test can compare the whole positional list, its
  // length included, with a single parsed literal. A call without arguments is logged as [].
  std::vector<std::pair<std::string, Json>> calls;  // method, arguments as an array
  std::vector<std::string> guarded;
  // The match is exact, so a reference sent as " PAY-7 " is found under "payment|PAY-7" only when
  // the caller trims it before the look-up.
  std::map<std::string, std::string> refs;  // "statement|reference" -> id
  Json reply = Json::object();
  std::optional<core::EngineError> guard_refusal;
  bool acting_as_extension = false;

  // The lambdas capture this book by pointer, so the host must not outlive it. The
  // acting_as_extension flag is copied instead, and a later change shows only in the next host.
  SurfaceHost host() {
    SurfaceHost h;
    // The call is logged before the reply is chosen, so calls that end in an error are counted
    // too. A reply object with a "fail" member becomes a LEDGER_RULE error carrying that text.
    h.call = [this](std::string_view method, const std::vector<Json>& args) -> core::Result<Json> {
      calls.emplace_back(method, Json(args));
      if (reply.is_object() && reply.contains("fail")) {
        return std::unexpected(core::EngineError{"LEDGER_RULE", reply["fail"].get<std::string>()});
      }
      return reply;
    };
    h.extension_guard = [this](std::string_view method) -> core::Status {
      guarded.emplace_back(method);
      if (guard_refusal) return std::unexpected(*guard_refusal);
      return {};
    };
    // An unknown reference answers with an empty optional inside a successful result, which keeps
    // "nothing found" apart from a look-up that failed.
    h.external_ref_lookup =
        [this](std::string_view family,
               std::string_view reference) -> core::Result<std::optional<std::string>> {
      const auto found = refs.find(std::string(family) + "|" + std::string(reference));
      if (found == refs.end()) return std::nullopt;
      return found->second;
    };
    // The rate is in basis points: 1600 is 16 percent for "standard", and other tax classes get 0.
    // The date is ignored.
    h.line_vat_rate = [](std::string_view tax_class,
                         std::string_view) -> core::Result<std::int64_t> {
      return tax_class == "standard" ? 1600 : 0;
    };
    h.books_today = []() -> core::Result<std::string> { return std::string("2024-06-30"); };
    h.acting_as_extension = acting_as_extension;
    return h;
  }

  core::Result<Json> call(std::string_view op, std::string_view body) {
    return call_surface_op(host(), op, core::parse_json(body));
  }
};

// These names must equal the families that call_surface_op passes to the look-up, because they
// form the first half of the keys in refs.
const std::string kInvoices = "invoice";
const std::string kContacts = "contact";
const std::string kPayments = "payment";

// Every case gets its own book, and its call log must stay empty: a refusal that came after the
// engine call would fail here even with the right error.
TEST(CallSurfaceOp, RefusalsBeforeTheEngineCall) {
  struct Case {
    std::string op;
    std::string body;
    core::EngineError error;
  };
  const auto invalid = [](std::string_view m) { return core::invalid_input(m); };
  // Three ways to fall outside the surface: a name without a version, a major that no op has, and
  // notify.inApp, whose method is empty in the table.
  const core::EngineError out =
      (core::EngineError{"OUT_OF_SURFACE", "This op is not part of the public surface."});
  // Boundary values: 2024 is a leap year, so 2024-01-01 to 2025-01-01 is 366 days and ending on
  // 2025-01-02 makes 367, one too many. A reference of 101 letters is one over its limit, and "a
  // b" fails on the inner space. A null body counts as an empty object, so contacts.get asks for
  // an id instead of refusing the body's type.
  const std::vector<Case> cases = {
      {"contacts.list", "{}", out},
      {"contacts.list@2", "{}", out},
      {"notify.inApp@1", R"({"text":"hi"})", out},
      {"contacts.list@1", "[]", invalid("The body is a JSON object")},
      {"contacts.list@1", R"("x")", invalid("The body is a JSON object")},
      {"contacts.list@1", R"({"type":null})", invalid("A type field is refused")},
      {"invoices.create@1", R"({"date":"2024-13-01","lines":[]})",
       invalid("date is a date (YYYY-MM-DD)")},
      {"invoices.create@1", R"({"date":"2024-01-05","total":"1.00"})",
       invalid("total is computed by the engine; leave it out")},
      {"invoices.list@1", R"({"from":"2024-01-01","to":"2025-01-02"})",
       invalid("from and to span at most 366 days, from before to")},
      {"invoices.list@1", R"({"from":"2024-02-01","to":"2024-01-31"})",
       invalid("from and to span at most 366 days, from before to")},
      {"bills.list@1", R"({"from":"2024-02-30","to":"2024-03-01"})",
       invalid("from and to are dates (YYYY-MM-DD)")},
      {"reports.profitAndLoss@1", R"({"from":5,"to":"x"})", invalid("from is a date (YYYY-MM-DD)")},
      {"contacts.list@1", R"({"limit":0})", invalid("limit is a whole number from 1 to 100")},
      {"invoices.get@1", "{}", (core::EngineError{"MISSING_VALUE", "Send id or externalRef."})},
      {"contacts.get@1", "null", (core::EngineError{"MISSING_VALUE", "Send id or externalRef."})},
      {"invoices.get@1", R"({"externalRef":"unknown"})",
       core::not_found("Nothing was made with that externalRef.")},
      {"payments.record@1",
       R"({"invoiceId":"i1","date":"2024-01-05","moneyAccountId":"m","externalRef":"a b"})",
       invalid("externalRef is 1 to 100 letters, digits or - _ . / : #")},
      {"contacts.create@1",
       R"({"kind":"customer","name":"A","externalRef":")" + std::string(101, 'r') + R"("})",
       invalid("externalRef is 1 to 100 letters, digits or - _ . / : #")},
  };
  for (const Case& c : cases) {
    RecordingBook book;
    EXPECT_EQ(book.call(c.op, c.body).error(), c.error) << c.op << " " << c.body;
    EXPECT_TRUE(book.calls.empty()) << c.op;
  }
}

// The body [] would be refused by itself, so getting the guard's error proves that the guard is
// asked first. It is asked about the engine method listInvoices, not about the op name.
TEST(CallSurfaceOp, GuardRunsOnTheMethodBeforeTheBody) {
  RecordingBook book;
  book.guard_refusal =
      (core::EngineError{"OUT_OF_SURFACE", "This key is not allowed to use this action."});
  EXPECT_EQ(book.call("invoices.list@1", "[]").error(), *book.guard_refusal);
  EXPECT_EQ(book.guarded, std::vector<std::string>{"listInvoices"});
}

// Follows the values both ways. Going in, the text "58.00" becomes 5800 minor units and "2"
// becomes the number 2; coming back, the total 11600 (2 x 5800) becomes "116.00".
TEST(CallSurfaceOp, DraftInvoiceArgumentsAndReply) {
  RecordingBook book;
  book.reply = core::parse_json(R"({"id":"inv-1","number":"INV-1","contactId":"c1",
      "issueDate":"2024-01-05","total":11600,"lines":[{"description":"Tea","quantity":2,
      "unitPrice":5800,"priceIncludesVat":true,"taxRateBps":1600}]})");
  const Json reply = *book.call("invoices.create@1", R"({"customerId":"c1","date":"2024-01-05",
      "lines":[{"description":"Tea","quantity":"2","unitPrice":"58.00","taxClass":"standard",
      "priceBasis":"inclusive"}]})");
  ASSERT_EQ(book.calls.size(), 1u);
  EXPECT_EQ(book.calls[0].first, "createInvoice");
  // Three values were not in the body: dueDate falls back to date, taxRateBps is looked up from
  // the tax class, and draft is a fixed argument of the op. The basis "inclusive" turns into the
  // flag priceIncludesVat.
  EXPECT_EQ(book.calls[0].second, core::parse_json(R"([{"contactId":"c1","issueDate":"2024-01-05",
      "dueDate":"2024-01-05","lines":[{"description":"Tea","quantity":2,"unitPrice":5800,
      "taxClass":"standard","priceIncludesVat":true,"taxRateBps":1600}],"draft":true}])"));
  EXPECT_EQ(reply, core::parse_json(R"({"data":{"id":"inv-1","number":"INV-1","customerId":"c1",
      "date":"2024-01-05","total":"116.00","lines":[{"description":"Tea","quantity":"2",
      "unitPrice":"58.00","taxRateBps":1600,"priceBasis":"inclusive"}]},
      "meta":{"op":"invoices.create@1","replayed":false}})"));
}

// The replayed flag has two independent sources: a record that already carries the reference, or a
// reply in which the method itself says replayed.
TEST(CallSurfaceOp, ReplayedByReferenceOrByTheMethod) {
  const std::string body = R"({"invoiceId":"inv-1","date":"2024-01-05","moneyAccountId":"bank",
      "amount":"10.00","externalRef":" PAY-7 "})";
  RecordingBook book;
  EXPECT_EQ((*book.call("payments.record@1", body))["meta"]["replayed"], false);
  book.refs[kPayments + "|PAY-7"] = "pay-1";
  EXPECT_EQ((*book.call("payments.record@1", body))["meta"]["replayed"], true);
  // A known reference does not skip the engine: this is the second logged call. The look-up used
  // the trimmed PAY-7, while the method receives the reference with its spaces.
  EXPECT_EQ(book.calls[1].second, core::parse_json(R"(["inv-1",{"date":"2024-01-05",
      "moneyAccountId":"bank","amount":1000,"externalRef":" PAY-7 "}])"));

  // This book knows no references, so true can come only from the method's reply.
  RecordingBook fresh;
  fresh.reply = Json{{"id", "inv-1"}, {"replayed", true}};
  EXPECT_EQ((*fresh.call("payments.record@1", body))["meta"]["replayed"], true);
}

// When a body has both id and externalRef, the reference wins and its record's id becomes the
// method's argument; id is used when it stands alone.
TEST(CallSurfaceOp, LookOpsFindTheirRecordByReference) {
  RecordingBook book;
  book.refs[kInvoices + "|ORD-9"] = "inv-by-ref";
  book.reply = Json{{"id", "inv-by-ref"}};
  EXPECT_EQ((*book.call("invoices.get@1", R"({"id":"inv-2","externalRef":" ORD-9"})"))["data"],
            core::parse_json(R"({"id":"inv-by-ref"})"));
  EXPECT_EQ(book.calls.back().second, core::parse_json(R"(["inv-by-ref"])"));
  (void)book.call("invoices.get@1", R"({"id":"inv-2"})");
  EXPECT_EQ(book.calls.back().second, core::parse_json(R"(["inv-2"])"));

  // A null reply from the method is turned into a not-found error, not answered as empty data.
  book.reply = nullptr;
  EXPECT_EQ(book.call("invoices.get@1", R"({"id":"gone"})").error(),
            core::not_found("That record was not found."));
}

// The method behind a pick op returns the whole list, and the wanted row is taken out of it by id.
// A reference is first resolved to an id, so C-9 leads to c2.
TEST(CallSurfaceOp, PickOpsPickTheRowById) {
  RecordingBook book;
  book.reply = core::parse_json(R"([{"id":"c1","name":"Ann","kind":"customer"},
                               {"id":"c2","name":"Ben","phone":null}])");
  book.refs[kContacts + "|C-9"] = "c2";
  EXPECT_EQ((*book.call("contacts.get@1", R"({"id":"c1"})"))["data"],
            core::parse_json(R"({"id":"c1","kind":"customer","name":"Ann"})"));
  EXPECT_EQ((*book.call("contacts.get@1", R"({"externalRef":" C-9 "})"))["data"]["name"], "Ben");
  EXPECT_EQ(book.calls.back().second, Json::array());  // listContacts takes no arguments
  EXPECT_EQ(book.call("contacts.get@1", R"({"id":"c3"})").error(),
            core::not_found("That record was not found."));
  // A reply that is not a list has no rows to pick from and ends as NOT_FOUND too.
  book.reply = Json::object();
  EXPECT_EQ(book.call("contacts.get@1", R"({"id":"c1"})").error().code, "NOT_FOUND");
}

// The book replies c0, c1, c2 and the first page is c2, c1, so rows are ordered descending before
// the page is cut. With three rows and a limit of 2, next is present; the second page holds only
// c0 and has no next.
TEST(CallSurfaceOp, ListOpsPageTheirRows) {
  RecordingBook book;
  book.reply = Json::array();
  for (int i = 0; i < 3; ++i) book.reply.push_back({{"id", "c" + std::to_string(i)}});
  const Json first = *book.call("contacts.list@1", R"({"kind":"customer","limit":2})");
  // Only kind reaches the method: limit is used on the surface and is not passed on.
  EXPECT_EQ(book.calls.back().second, core::parse_json(R"([{"kind":"customer"}])"));
  EXPECT_EQ(first["data"], core::parse_json(R"([{"id":"c2"},{"id":"c1"}])"));
  ASSERT_TRUE(first.contains("next"));
  const Json second = *book.call(
      "contacts.list@1", R"({"limit":2,"cursor":")" + first["next"].get<std::string>() + R"("})");
  EXPECT_EQ(second["data"], core::parse_json(R"([{"id":"c0"}])"));
  EXPECT_FALSE(second.contains("next"));
  EXPECT_EQ(second["meta"], core::parse_json(R"({"op":"contacts.list@1","replayed":false})"));
  // Paging members belong to list ops only.
  EXPECT_EQ(book.call("invoices.get@1", R"({"id":"i","limit":1})").error().message,
            "limit is not a field of this op");
}

// Covers the allowed side of the range limit, exactly 366 days. A from without a to is accepted
// and passed on alone.
TEST(CallSurfaceOp, RangeWithinTheLimitPasses) {
  RecordingBook book;
  book.reply = Json::array();
  EXPECT_TRUE(book.call("invoices.list@1", R"({"from":"2024-01-01","to":"2025-01-01"})"));
  EXPECT_TRUE(book.call("invoices.list@1", R"({"from":"2024-01-01"})"));
  EXPECT_EQ(book.calls.back().second, core::parse_json(R"([{"from":"2024-01-01"}])"));
}

// The same name change is refused or accepted depending only on acting_as_extension, while
// paymentTermsDays passes for a workflow as well.
TEST(CallSurfaceOp, WorkflowsMayOnlyChangeContactTerms) {
  RecordingBook book;
  book.acting_as_extension = true;
  EXPECT_EQ(book.call("contacts.update@1", R"({"id":"c1","name":"New"})").error(),
            core::invalid_input("A workflow may not change name with contacts.update@1"));
  EXPECT_TRUE(book.call("contacts.update@1", R"({"id":"c1","paymentTermsDays":30})"));
  EXPECT_EQ(book.calls.back().second, core::parse_json(R"([{"id":"c1","paymentTermsDays":30}])"));
  book.acting_as_extension = false;
  EXPECT_TRUE(book.call("contacts.update@1", R"({"id":"c1","name":"New"})"));
}

TEST(CallSurfaceOp, PlacementOfWholeAndFixedArguments) {
  struct Case {
    std::string op;
    std::string body;
    std::string method;
    std::string args;
  };
  // The rows cover whole arguments in order (void), a whole one followed by an object (issue), and
  // optional trailing arguments that are left out instead of sent as null (reverse). Expenses add
  // the fixed direction "out" and rename members, and a null body for accounts.list gives no
  // arguments at all.
  const std::vector<Case> cases = {
      {"invoices.issue@1", R"({"invoiceId":"i1","confirmOversell":true})", "issueInvoice",
       R"(["i1",{"confirmOversell":true}])"},
      {"invoices.void@1", R"({"invoiceId":"i1","reason":"dup","date":"2024-02-01"})", "voidInvoice",
       R"(["i1","dup","2024-02-01"])"},
      {"money.reverse@1", R"({"entryId":"e1"})", "reverseEntry", R"(["e1"])"},
      {"expenses.record@1",
       R"({"accountId":"6100","paidFrom":"bank","date":"2024-01-05","amount":"5.00",
           "description":"Fuel"})",
       "recordMoney",
       R"([{"categoryAccountId":"6100","moneyAccountId":"bank","date":"2024-01-05",
            "amount":500,"memo":"Fuel","direction":"out"}])"},
      {"budgets.remaining@1", R"({"accountId":"6100","date":"2024-01-05","branchId":"b1"})",
       "budgetRemaining", R"([{"account":"6100","date":"2024-01-05","branch":"b1"}])"},
      {"accounts.list@1", "null", "listAccounts", "[]"},
  };
  for (const Case& c : cases) {
    RecordingBook book;
    ASSERT_TRUE(book.call(c.op, c.body)) << c.op;
    EXPECT_EQ(book.calls.back().first, c.method);
    EXPECT_EQ(book.calls.back().second, core::parse_json(c.args)) << c.op;
  }
}

// The code and message must arrive as the method gave them, without the surface's own wording.
TEST(CallSurfaceOp, EngineErrorsPassThroughUnchanged) {
  RecordingBook book;
  book.reply = Json{{"fail", "Dates before the lock date are closed"}};
  EXPECT_EQ(book.call("money.reverse@1", R"({"entryId":"e1"})").error(),
            (core::EngineError{"LEDGER_RULE", "Dates before the lock date are closed"}));
}

}  // namespace
}  // namespace tavoro::db
