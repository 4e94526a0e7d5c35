// What the assistant can learn of a value it is not shown: every search and
// resolve it can call, found from the catalogue, asked a right and a wrong
// guess of each hidden value, answers the two alike while names are not
// shared, unless the person typed the name; and a hidden name is aliased in
// every reply however the bank or the typist wrote it.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/hidden_names.hpp"
#include "core/registry.hpp"
#include "core/testing/name_forms.hpp"
#include "db/ai/aliases.hpp"
#include "db/ai/collection_projection.hpp"
#include "db/ai/read_catalogue.hpp"
#include "db/ai/testing/change_fixture.hpp"
#include "db/ai/testing/shared_names.hpp"
#include "db/base/modules.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

struct HiddenValue {
  std::string_view label;
  std::string_view right;
  std::string_view wrong;
  // Found by once the person has typed the name it is part of: the searches
  // then read that name as it is stored.
  bool found_once_typed = false;
};

// Each value the projection hides, on a contact and on an employee, and a
// guess one character off.
constexpr HiddenValue kHiddenValues[] = {
    {"contact name", "Amani Traders", "Amani Traderz", true},
    {"contact name in capitals", "AMANI TRADERS", "AMANI TRADERZ", true},
    {"part of a contact name", "Amani Tra", "Amani Tre", true},
    {"employee name", "Faraji Kiprono", "Faraji Kiprone", true},
    {"employee name reversed", "Kiprono Faraji", "Kiprone Faraji"},
    {"contact phone", "0722987654", "0722987655"},
    {"part of a phone in a memo", "07112", "07119"},
    {"employee phone", "0711234567", "0711234568"},
    {"contact KRA PIN", "P051234567X", "P051234567Y"},
    {"employee KRA PIN", "A123456789B", "A123456789C"},
    {"contact e-mail", "orders@amani.example", "orders@amani.exampla"},
    {"employee e-mail", "faraji.home@mail.example", "faraji.home@mail.exampla"},
    {"a PIN in a statement reference", "A098765432B", "A098765432C"},
    {"an ID number in a memo", "23456789", "23456788"},
    {"an e-mail in a memo", "baraka.home@mail.example", "baraka.home@mail.exampla"},
};

// With only the given name typed, what of the name was never typed.
constexpr HiddenValue kUntypedParts[] = {
    {"a surname never typed", "Kiprono", "Kiprone"},
    {"a surname beside the typed name", "KIPRONO FARAJI", "KIPRONE FARAJI"},
    {"a surname cut short", "Kipron", "Kipran"},
};

class HiddenValuesTest : public test_support::ChangeTest {
 public:
  void SetUp() override {
    ChangeTest::SetUp();
    for (const ModuleDef& module : module_table()) set_module(module.id, true);
    exec(
        "INSERT INTO contacts(id,kind,name,phone,tax_id,email) VALUES('c-amani','supplier',"
        "'Amani Traders','0722987654','P051234567X','orders@amani.example')");
    exec(
        "INSERT INTO employees(id,data_json,created_at,updated_at) VALUES('e-faraji',"
        R"('{"name":"Faraji Kiprono","phone":"0711234567","kraPin":"A123456789B",)"
        R"("email":"faraji.home@mail.example"}','2024-01-01T00:00:00Z','2024-01-01T00:00:00Z'))");
    memo_entry("Float to Faraji Kiprono 0711234567");
    memo_entry("MPESA TO AMANI TRADERS");
    memo_entry("KRA PIN A098765432B of the driver, ID 23456789");
    memo_entry("Refund to baraka.home@mail.example");
    add_line({.id = "sl-ref",
              .account = "1020",
              .amount = -70000,
              .description = "TRANSFER",
              .reference = "FARAJI KIPRONO 0711222333 A098765432B"});
    add_line({.id = "sl-1",
              .account = "1020",
              .amount = -250000,
              .description = "MPESA TO AMANI TRADERS 0722987654"});
    add_line({.id = "sl-2",
              .account = "1020",
              .amount = -50000,
              .description = "FLOAT TO FARAJI KIPRONO"});
  }

  void memo_entry(std::string_view memo) {
    Json draft{{"date", "2024-02-05"}, {"memo", memo}, {"source", "manual"}};
    draft["lines"] = Json::array({Json{{"accountId", account("6200")}, {"amount", 10000}},
                                  Json{{"accountId", account("1020")}, {"amount", -10000}}});
    ASSERT_TRUE(call_with("postEntry", {draft, nullptr}));
  }

  void share_names() { exec(test_support::kShareNamesSql); }

  // The reads that carry memos and statement lines as they were written.
  static std::vector<std::pair<std::string_view, Json>> free_text_reads() {
    return {
        {"listEntries", Json::object()},
        {"listStatementLines", nullptr},
        {"aiFind", Json{{"entity", "entries"}, {"filter", {{"limit", 200}}}}},
        {"aiFind", Json{{"entity", "statement_lines"}, {"filter", {{"limit", 200}}}}},
    };
  }

  // The call as the interface makes it for the assistant, with what the person
  // typed in the thread.
  core::Result<Json> as_assistant(std::string_view method, Json argument,
                                  const std::vector<std::string>& typed = {}) {
    const Json page{{"typed", typed}};
    return call_with("aiExecute", {Json(method), Json::array({std::move(argument)}), page});
  }

  // What an answer tells: the rows found and how many there are, or the
  // candidates and their scores; never the read's own id or its echo of the
  // filter.
  static std::string told(const core::Result<Json>& reply) {
    if (!reply) return reply.error().code + ": " + reply.error().message;
    Json kept = *reply;
    if (!kept.is_object()) return kept.dump();
    kept.erase("result_id");
    if (kept.contains("scope") && kept["scope"].is_object()) {
      kept["scope"] = Json{{"returned", kept["scope"].value("returned", Json())},
                           {"total", kept["scope"].value("total", Json())}};
    }
    return kept.dump();
  }

  // Every search and resolve the assistant can call with a text: aiFind of each
  // registered list, each resolver by its method and aiResolve of its kind,
  // and each catalogue read by its name with a text in any member a list's
  // filter searches by.
  struct Search {
    std::string label;
    std::string method;
    Json argument;
  };
  static std::vector<Search> every_search(std::string_view text) {
    std::vector<Search> searches;
    for (const CollectionProjection& list : collection_projections()) {
      searches.push_back({"aiFind " + std::string(list.entity), "aiFind",
                          Json{{"entity", list.entity}, {"filter", {{"text", text}}}}});
    }
    for (const AiEntityRow& row : ai_entities()) {
      for (std::string_view member : {"search", "name", "text", "query"}) {
        searches.push_back({std::string(row.read.method) + " " + std::string(member),
                            std::string(row.read.method), Json{{member, text}}});
      }
    }
    for (const AiResolverRow& row : ai_resolvers()) {
      const AiReadRow& read = row.read;
      searches.push_back(
          {std::string(read.method), std::string(read.method), Json{{"text", text}}});
      searches.push_back({"aiResolve " + std::string(read.key), "aiResolve",
                          Json{{"kinds", {read.key}}, {"text", text}}});
    }
    return searches;
  }

  // The searches whose two guesses answer apart.
  std::vector<std::string> told_apart(const HiddenValue& value,
                                      const std::vector<std::string>& typed) {
    std::vector<std::string> apart;
    const std::vector<Search> rights = every_search(value.right);
    const std::vector<Search> wrongs = every_search(value.wrong);
    for (std::size_t i = 0; i < rights.size(); ++i) {
      const std::string right = told(as_assistant(rights[i].method, rights[i].argument, typed));
      const std::string wrong = told(as_assistant(wrongs[i].method, wrongs[i].argument, typed));
      if (right != wrong) apart.push_back(rights[i].label + ": " + right + " / " + wrong);
    }
    return apart;
  }
};

TEST_F(HiddenValuesTest, WhileNamesAreNotSharedNoSearchTellsARightGuessFromAWrongOne) {
  // Not a table of refusals: every list of the find and every resolver
  // answers the owner (the reads by name refuse members they do not take).
  for (const Search& search : every_search("Float")) {
    if (search.method == "aiFind" || search.method.starts_with("resolve") ||
        search.method == "aiResolve") {
      EXPECT_TRUE(as_assistant(search.method, search.argument)) << search.label;
    }
  }
  for (const HiddenValue& value : kHiddenValues) {
    EXPECT_EQ(told_apart(value, {}), std::vector<std::string>{}) << value.label;
  }
}

TEST_F(HiddenValuesTest, ANameThePersonTypedIsFoundButANumberNever) {
  const std::vector<std::string> typed{
      "Pay Amani Traders, and the float to Faraji Kiprono 0711234567",
      "Their PIN is P051234567X, orders@amani.example"};
  for (const HiddenValue& value : kHiddenValues) {
    const std::vector<std::string> apart = told_apart(value, typed);
    if (value.found_once_typed) {
      EXPECT_NE(apart, std::vector<std::string>{}) << value.label;
    } else {
      EXPECT_EQ(apart, std::vector<std::string>{}) << value.label;
    }
  }
  const auto resolved =
      as_assistant("aiResolve", Json{{"kinds", {"contact"}}, {"text", "Amani Traders"}}, typed);
  ASSERT_TRUE(resolved) << resolved.error().message;
  EXPECT_EQ((*resolved)["candidates"][0]["id"], "c-amani");
  EXPECT_EQ((*resolved)["candidates"][0]["why"], "Exact name");
  // The name is searched by where it was typed; it is still shown as its alias.
  EXPECT_EQ((*resolved)["candidates"][0]["label"],
            generated_alias("device-owner", "contact", "c-amani") + " [c-amani]");
}

// A name typed unlocks its own words and no more: with "Faraji" typed, a
// search by the surname, by the two together or by the surname cut short
// answers as a wrong guess does.
TEST_F(HiddenValuesTest, ATypedNameUnlocksOnlyItsOwnWords) {
  const std::vector<std::string> typed{"Float to Faraji"};
  for (const HiddenValue& value : kUntypedParts) {
    EXPECT_EQ(told_apart(value, typed), std::vector<std::string>{}) << value.label;
  }
  EXPECT_NE(told_apart({"the typed word", "Faraji", "Farajj"}, typed), std::vector<std::string>{});
}

// What the assistant is shown is what it finds by: an alias, the marker of a
// hidden number, the words around them.
TEST_F(HiddenValuesTest, TheListsAreSearchedByWhatTheAssistantIsShown) {
  const std::string faraji = generated_alias("device-owner", "employee", "e-faraji");
  const std::string amani = generated_alias("device-owner", "contact", "c-amani");
  struct Case {
    std::string_view entity;
    std::string text;
    std::size_t rows;
  };
  const Case cases[] = {
      {"entries", "Float to " + faraji, 1},
      {"entries", faraji.substr(0, 12), 1},
      {"entries", "[hidden]", 3},
      {"entries", "MPESA TO", 1},
      {"entries", "to " + amani, 1},
      {"statement_lines", "TO " + amani + " [hidden]", 1},
      {"statement_lines", "float to", 1},
      {"contacts", amani, 1},
      {"employees", faraji, 1},
  };
  for (const Case& c : cases) {
    const auto found =
        as_assistant("aiFind", Json{{"entity", c.entity}, {"filter", {{"text", c.text}}}});
    ASSERT_TRUE(found) << c.text << ": " << found.error().message;
    EXPECT_EQ((*found)["rows"].size(), c.rows) << c.entity << " " << c.text;
  }
}

// A stored employee whose name is no text names nothing to hide; the searches
// still answer.
TEST_F(HiddenValuesTest, AnEmployeeWithoutATextNameBreaksNoSearch) {
  exec(
      "INSERT INTO employees(id,data_json,created_at,updated_at) VALUES('e-odd',"
      R"('{"name":7}','2024-01-01T00:00:00Z','2024-01-01T00:00:00Z'))");
  const auto found =
      as_assistant("aiFind", Json{{"entity", "entries"}, {"filter", {{"text", "Float"}}}});
  ASSERT_TRUE(found) << found.error().message;
  EXPECT_EQ((*found)["rows"].size(), 1U);
}

// The typed messages come with the interface's call; the assistant's own call
// of aiExecute, which could carry a page of its making, is refused.
TEST_F(HiddenValuesTest, TheAssistantCannotHandTypedMessagesOfItsOwn) {
  const Json forged = Json::array(
      {"aiResolve", Json::array({Json{{"kinds", {"contact"}}, {"text", "Amani Traders"}}}),
       Json{{"typed", {"Amani Traders"}}}});
  EXPECT_EQ(told(call_with("aiExecute", {"aiExecute", forged, Json{{"typed", Json::array()}}})),
            "OUT_OF_COVERAGE: This method is not available through the assistant.");
}

// The customer and supplier list's own search matches the stored names: it
// is the assistant's only while names are shared.
TEST_F(HiddenValuesTest, TheContactListIsSearchedByNameOnlyWhileNamesAreShared) {
  for (std::string_view member : {"search", "name"}) {
    EXPECT_EQ(told(as_assistant("listContacts", Json{{member, "Amani"}})),
              "OUT_OF_COVERAGE: Names are not shared with the assistant: find customers and "
              "suppliers with books_find or books_resolve.")
        << member;
  }
  const auto all = as_assistant("listContacts", Json{{"search", ""}});
  ASSERT_TRUE(all) << all.error().message;
  EXPECT_EQ(all->size(), 1U);
  share_names();
  const auto found = as_assistant("listContacts", Json{{"search", "Amani"}});
  ASSERT_TRUE(found) << found.error().message;
  EXPECT_EQ(found->size(), 1U);
}

TEST_F(HiddenValuesTest, WithNamesSharedTheSearchesReadTheValues) {
  share_names();
  for (const HiddenValue& value : {kHiddenValues[0], kHiddenValues[5], kHiddenValues[8]}) {
    EXPECT_NE(told_apart(value, {}), std::vector<std::string>{}) << value.label;
  }
}

// A hidden name as the statements and the typists write it, read through every
// reply that carries free text: no form of it reaches the assistant.
TEST_F(HiddenValuesTest, AHiddenNameIsAliasedHoweverItIsWritten) {
  const std::string_view spellings[] = {
      "FLOAT TO FARAJI KIPRONO",  "float to faraji kiprono", "Float to Kiprono Faraji",
      "Float to Faraji  Kiprono", "KIPRONO, FARAJI float",   "MPESA TO MWANGI HARDWARE",
      "Mpesa to mwangi-hardware", "MWANGI  HARDWARE LTD.",
  };
  exec("INSERT INTO contacts(id,kind,name) VALUES('c-mwangi','supplier','Mwangi Hardware')");
  int line = 10;
  for (std::string_view spelling : spellings) {
    memo_entry(spelling);
    add_line({.id = "sl-" + std::to_string(++line),
              .account = "1020",
              .amount = -1000,
              .description = std::string(spelling)});
  }
  for (const auto& [method, argument] : free_text_reads()) {
    const auto reply = as_assistant(method, argument);
    ASSERT_TRUE(reply) << method << ": " << reply.error().message;
    const std::string words = core::folded_words(reply->dump());
    for (std::string_view name : {"Faraji Kiprono", "Mwangi Hardware", "Amani Traders"}) {
      EXPECT_FALSE(core::folded_words_hold_name(words, name)) << method << " holds " << name;
    }
    EXPECT_TRUE(words.find(core::folded_words(
                    generated_alias("device-owner", "employee", "e-faraji"))) != std::string::npos)
        << method;
  }
}

// The generated forms of every person and business of the fixture, written
// into memos and statement lines: none reaches the assistant as written, and a
// search by a word of a hidden name finds nothing by it.
TEST_F(HiddenValuesTest, NoGeneratedFormOfAHiddenNameReachesTheAssistant) {
  const std::vector<core::testing::FormSource> sources = core::testing::form_sources();
  // A text as an SQL literal: the fixture's names hold apostrophes.
  const auto literal = [](std::string_view text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  };
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const core::testing::FormSource& source = sources[i];
    const std::string id = literal("form-" + std::to_string(i));
    if (source.person) {
      const Json record{
          {"name", source.name}, {"surname", source.surname}, {"otherNames", source.other_names}};
      exec("INSERT INTO employees(id,data_json,created_at,updated_at) VALUES(" + id + "," +
           literal(record.dump()) + ",'2024-01-01T00:00:00Z','2024-01-01T00:00:00Z')");
    } else {
      exec("INSERT INTO contacts(id,kind,name) VALUES(" + id + ",'supplier'," +
           literal(source.name) + ")");
    }
  }
  core::testing::NameFormGenerator generator(7);
  std::vector<core::testing::NameFormGenerator::Form> forms;
  for (int i = 0; i < 60; ++i) {
    forms.push_back(generator.next(sources));
    memo_entry(forms.back().text);
    add_line({.id = "sl-form-" + std::to_string(i),
              .account = "1020",
              .amount = -1000 - i,
              .description = forms.back().text});
  }
  for (const auto& [method, argument] : free_text_reads()) {
    const auto reply = as_assistant(method, argument);
    ASSERT_TRUE(reply) << method << ": " << reply.error().message;
    const std::string text = reply->dump();
    for (const auto& form : forms) {
      EXPECT_EQ(text.find(form.written), std::string::npos) << method << " holds " << form.text;
    }
  }
  for (std::string_view word :
       {"Kiprono", "Faraji", "Atieno", "Amani", "Kamande", "Nganga", "Wambui", "Muller"}) {
    for (std::string_view entity : {"entries", "statement_lines"}) {
      const auto found =
          as_assistant("aiFind", Json{{"entity", entity}, {"filter", {{"text", word}}}});
      ASSERT_TRUE(found) << found.error().message;
      EXPECT_EQ(found->at("rows").size(), 0U) << entity << " by " << word;
    }
  }
}

// A list sorted by name while names are hidden is in the order of the names as
// the assistant reads them, page after page: the stored names' order would
// place a hidden name among probes renamed letter by letter.
TEST_F(HiddenValuesTest, AListSortedByAHiddenNameFollowsWhatTheAssistantReads) {
  for (std::string_view name : {"Mwa", "Mwangi Hardware", "Mwb", "Mwz", "Aaa Supplies", "Zed"}) {
    exec("INSERT INTO contacts(id,kind,name) VALUES('c-" + std::string(name.substr(0, 3)) +
         std::to_string(name.size()) + "','supplier','" + std::string(name) + "')");
  }
  for (const bool descending : {false, true}) {
    std::vector<std::string> shown;
    Json filter{{"sort", {{"by", "name"}, {"descending", descending}}}, {"limit", 2}};
    for (int page = 0; page < 10; ++page) {
      const auto found = as_assistant("aiFind", Json{{"entity", "contacts"}, {"filter", filter}});
      ASSERT_TRUE(found) << found.error().message;
      for (const Json& row : found->at("rows")) shown.push_back(row.at("name").get<std::string>());
      if (found->at("next_cursor").is_null()) break;
      filter["cursor"] = found->at("next_cursor");
    }
    EXPECT_EQ(shown.size(), 7U);
    std::vector<std::string> sorted = shown;
    std::ranges::sort(sorted);
    if (descending) std::ranges::reverse(sorted);
    EXPECT_EQ(shown, sorted);
  }
}

// What of a probe a text holds as written: the employee's name in any form,
// a phone number, a KRA PIN, an ID number and an e-mail address.
std::vector<std::string> probe_parts_in(const std::string& text) {
  std::vector<std::string> held;
  const std::string words = core::folded_words(text);
  if (core::folded_words_hold_person(words, {"Faraji Kiprono", "", ""})) held.emplace_back("name");
  for (std::string_view part : {"0711222333", "A098765432B", "23456789", "faraji.p@mail.example"}) {
    if (text.find(part) != std::string::npos) held.emplace_back(part);
  }
  return held;
}

// A change that touches a record holding a probe (a void of the entry whose
// memo names the employee with her numbers), read by the assistant before it
// is saved, as proposed, as stored and listed, and with its receipt once the
// person applies it, for the device's owner and each built-in role whose
// grants let it propose: no part of the probe reaches it, while the person's
// own card reads the memo whole. A proposal the assistant nests through
// aiExecute takes the page's typed messages, never its own.
TEST_F(HiddenValuesTest, AChangesPreviewReceiptAndStoredRecordReachTheAssistantHidden) {
  constexpr std::string_view kProbe =
      "Float: Faraji 0711222333 PIN A098765432B ID 23456789 faraji.p@mail.example";
  memo_entry(kProbe);
  const std::string entry = rows_text("SELECT id FROM entries WHERE memo LIKE 'Float: Faraji %'");
  ASSERT_FALSE(entry.empty());
  const Json operations =
      Json::array({Json{{"op", "transaction.void"}, {"id", entry}, {"reason", "Entered twice"}}});
  // The owner last: its apply reverses the entry the others propose to void.
  std::vector<std::pair<std::string, std::optional<core::Actor>>> readers;
  for (const core::BuiltinRole& role : core::builtin_roles()) {
    core::Actor actor = test_support::member_actor({role.grants.begin(), role.grants.end()});
    actor.id = "m-" + std::string(role.name);
    readers.emplace_back(std::string(role.name), std::move(actor));
  }
  readers.emplace_back("owner", std::nullopt);
  int proposed = 0;
  for (const auto& [who, actor] : readers) {
    ctx->session_actor = actor;
    std::vector<std::pair<std::string, core::Result<Json>>> replies;
    replies.emplace_back("aiPlan", as_assistant("aiPlan", operations));
    const Json save{{"callId", "call-" + who},
                    {"title", "Void the float"},
                    {"operations", operations},
                    {"typedMessages", Json::array({"Faraji Kiprono asked for this"})}};
    const auto saved = as_assistant("aiChangeSave", save);
    if (saved) {
      ++proposed;
      replies.emplace_back("aiChangeSave", saved);
      const Json id = saved->contains("change") ? (*saved)["change"]["id"] : (*saved)["id"];
      ASSERT_TRUE(id.is_string()) << saved->dump();
      EXPECT_EQ(rows_text("SELECT instr(record,'asked for this') FROM ai_changesets WHERE id=?",
                          {id.get<std::string>()}),
                "0")
          << who << ": the assistant's own words are no typed request";
      replies.emplace_back("aiChangeGet", as_assistant("aiChangeGet", id));
      replies.emplace_back("aiChangeList", as_assistant("aiChangeList", Json(30)));
      // The person's card reads the change whole, and the owner applies it.
      const Json card = ok("aiChangeGet", {id});
      EXPECT_NE(card.dump().find("Faraji 0711222333"), std::string::npos) << card.dump();
      if (!actor) {
        const Json outcome = ok("aiChangeApply", {id, card["previewHash"], Json("tap")});
        EXPECT_EQ(outcome["code"], nullptr) << outcome.dump();
        replies.emplace_back("aiChangeGet applied", as_assistant("aiChangeGet", id));
      }
    }
    ctx->session_actor.reset();
    for (const auto& [label, reply] : replies) {
      if (!reply) continue;  // refused: nothing handed
      EXPECT_EQ(probe_parts_in(reply->dump()), std::vector<std::string>{})
          << who << " " << label << " " << reply->dump();
    }
  }
  EXPECT_GE(proposed, 3) << "the owner and the roles that may post propose";
}

// Every list of people the assistant reads by a catalogue method, with a probe
// whose stored name sorts first and whose alias sorts last: it comes last, as
// its alias does, so where it lands tells nothing of its name.
TEST_F(HiddenValuesTest, EveryListOfPeopleIsInTheOrderOfItsAliases) {
  exec("INSERT INTO contacts(id,kind,name) VALUES('c-aaa','customer','Aaron Aardvark')");
  // Pay records whole, as the employees read takes them.
  for (const auto& [id, name] :
       {std::pair{"e-faraji", "Faraji Kiprono"}, std::pair{"e-aaa", "Aaron Aardvark"}}) {
    const std::string record =
        employee_input_to_json(test_support::pay_record(name, 5'000'000)).dump();
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT OR REPLACE INTO employees(id,data_json,created_at,updated_at) "
                            "VALUES(?,?,'2024-01-01T00:00:00Z','2024-01-01T00:00:00Z')",
                            {std::string(id), record}));
  }
  const AiAlias last[] = {{"contact", "c-aaa", "Zzz last"}, {"employee", "e-aaa", "Zzz last"}};
  ASSERT_TRUE(save_ai_aliases(*ctx, last));
  std::size_t lists = 0;
  for (const AiEntityRow& row : ai_entities()) {
    if (row.kind != "contact" && row.kind != "employee") continue;
    const auto reply = as_assistant(row.read.method, Json::object());
    ASSERT_TRUE(reply) << row.read.method << ": " << reply.error().message;
    const Json& rows = reply->is_array() ? *reply : reply->value("rows", Json::array());
    ASSERT_GE(rows.size(), 2U) << row.read.method << " " << reply->dump();
    EXPECT_EQ(rows.back().value("id", ""), row.kind == "contact" ? "c-aaa" : "e-aaa")
        << row.read.method << " " << reply->dump();
    ++lists;
  }
  EXPECT_EQ(lists, 2U);
}

// A list whose name sorts as its number does keeps that number unique: its
// table holds a unique index of the number alone.
TEST_F(HiddenValuesTest, ANameSortedByItsNumberHasAUniqueNumber) {
  std::size_t lists = 0;
  for (const CollectionProjection& list : collection_projections()) {
    if (!name_sorted_by_unique_number(list)) continue;
    ++lists;
    const std::string table(list.table);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pragma_index_list('" + table +
                    "') l WHERE l.\"unique\" "
                    "AND l.partial=0 AND (SELECT group_concat(name) FROM pragma_index_info(l.name))"
                    "='number'"),
              1)
        << table;
  }
  EXPECT_GT(lists, 0U);
}

}  // namespace
}  // namespace tavoro::db
