/*
 * Exercises the register of contacts through dispatched calls such as upsertContact and
 * listContacts, and through the C++ functions that other code calls directly. A test writes
 * contacts as JSON records in a freshly set up company, then compares the reply, the refusal's
 * message or a count of rows. CustomerChoiceTest wraps find_or_create_customer in a write
 * transaction, because that function writes on one its caller has opened. The acting user lives in
 * books(), so a test that changes it changes how later reads in the same test answer.
 */
#include "db/sales/contacts/contacts.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/write_transaction.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/sales_links/sales_links.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// The argument list of setupCompany as JSON text: an array whose one element is the company. Its
// pack is `ke`, which the tests below rely on when they expect a tax PIN to be held to the Kenyan
// shape.
constexpr std::string_view kContactsSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1000", "name": "Cash on hand", "type": "asset", "role": "cash"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "4000", "name": "Sales", "type": "income"}
  ],
  "rules": []
}])";

class ContactsTest : public test_support::DispatchTest {
 public:
  // Derived fixtures inherit this, so their tests have a company too. A failed ASSERT here is
  // fatal, and GoogleTest then skips the test body instead of running it against books without a
  // company.
  void SetUp() override {
    DispatchTest::SetUp();
    ASSERT_TRUE(call("setupCompany", kContactsSetup));
  }

  // ASSERT macros need a function that returns void, so a failure is recorded with EXPECT and the
  // test goes on with a null Json. Use it only where the write should succeed; refusal() is for
  // the rest.
  Json upsert(const Json& input) {
    const auto reply = call_with("upsertContact", {input});
    EXPECT_TRUE(reply) << input.dump() << ": " << reply.error().message;
    return reply ? *reply : Json();
  }

  // The word "succeeded" matches none of the expected messages, so an input that is wrongly
  // accepted shows up as a plain mismatch.
  std::string refusal(const Json& input) {
    const auto reply = call_with("upsertContact", {input});
    return reply ? "succeeded" : reply.error().message;
  }

  // Hands back the Result untouched, so that a test can look at the error as well as the reply.
  // The elements of `args` are the method's positional arguments.
  core::Result<Json> call_with(std::string_view method, std::vector<Json> args) {
    return dispatch(books(), method, args);
  }

  // Names come in the order of the reply, so comparing the vector checks the sorting as well as
  // the filter. A failed call is recorded and gives an empty list.
  std::vector<std::string> listed_names(const Json& filter) {
    const auto reply = call_with("listContacts", {filter});
    EXPECT_TRUE(reply) << filter.dump() << ": " << reply.error().message;
    std::vector<std::string> names;
    if (reply) {
      for (const Json& contact : *reply) names.push_back(contact["name"].get<std::string>());
    }
    return names;
  }
};

// Trimming and tidying differ by field: the phone loses only its outer spaces, while the PIN also
// loses inner ones and is put in capitals, so " p051 234 567a " is stored as "P051234567A".
TEST_F(ContactsTest, ANewContactIsStoredAsTheRecordReadsIt) {
  const Json made = upsert({{"kind", "customer"},
                            {"name", "  Wanjiku Stores  "},
                            {"taxId", " p051 234 567a "},
                            {"phone", " 0712 345678 "},
                            {"email", "  owner@wanjiku.co.ke "},
                            {"paymentTermsDays", 30}});
  // The id comes from the host's id source.
  EXPECT_EQ(made.dump(), (Json{{"origin", "manual"},
                               {"foreign", false},
                               {"paymentTermsDays", 30},
                               {"id", made["id"]},
                               {"kind", "customer"},
                               {"name", "Wanjiku Stores"},
                               {"taxId", "P051234567A"},
                               {"phone", "0712 345678"},
                               {"email", "owner@wanjiku.co.ke"}})
                             .dump());
  // The expected record borrowed its id from the reply, so that comparison proves nothing about
  // the id; this prefix does.
  EXPECT_TRUE(made["id"].get<std::string>().starts_with("id-"));
}

// The inputs fail in two ways. Those up to the unknown id read as a ContactInput and are refused
// by a rule with its own message; the last five fail while being read, so they share kCheckFields.
TEST_F(ContactsTest, RefusalsNameTheRuleAndWriteNothing) {
  // One byte over the 256 allowed. The padded name in the table reaches the same 257 as 1 + 255 +
  // 1.
  const std::string long_text(257, 'x');
  struct Case {
    Json input;
    std::string_view message;
  };
  const Case cases[] = {
      {{{"name", "Kamau"}}, "Choose customer, supplier or both"},
      {{{"kind", "customer"}}, "Enter the contact's name"},
      {{{"kind", "customer"}, {"name", " \t "}}, "Enter the contact's name"},
      // 256 bytes counted before trimming: two spaces tip 255 letters over.
      {{{"kind", "customer"}, {"name", " " + std::string(255, 'x') + " "}},
       "This text is too long. Shorten it and try again."},
      {{{"kind", "customer"}, {"name", "K"}, {"paymentTermsDays", 3651}},
       "Payment terms must be at most 3,650 days"},
      {{{"kind", "customer"}, {"name", "K"}, {"taxId", long_text}},
       "This text is too long. Shorten it and try again."},
      {{{"kind", "customer"}, {"name", "K"}, {"phone", long_text}},
       "This text is too long. Shorten it and try again."},
      {{{"kind", "customer"}, {"name", "K"}, {"email", "owner@duka"}},
       "Enter a valid email address"},
      {{{"kind", "customer"}, {"name", "K"}, {"email", "owner @duka.ke"}},
       "Enter a valid email address"},
      // A tax invoice prints the PIN: a Kenyan book keeps only a KRA PIN's shape.
      {{{"kind", "customer"}, {"name", "K"}, {"taxId", "A00"}},
       "A KRA PIN looks like P051234567X (letter, 9 digits, letter)"},
      {{{"kind", "customer"}, {"name", "K"}, {"taxId", "B051234567X"}},
       "A KRA PIN looks like P051234567X (letter, 9 digits, letter)"},
      {{{"kind", "customer"}, {"name", "K"}, {"phone", "07abc"}},
       "Enter a phone number, like 0712 345 678"},
      {{{"kind", "customer"}, {"name", "K"}, {"externalRef", "a b"}},
       "externalRef is 1 to 100 letters, digits or - _ . / : #"},
      {{{"id", "nobody"}, {"name", "K"}}, "Contact not found"},
      // The argument does not read as a ContactInput.
      {{{"kind", "vendor"}, {"name", "K"}}, core::kCheckFields},
      {{{"kind", "customer"}, {"name", "K"}, {"notes", "x"}}, core::kCheckFields},
      {{{"kind", "customer"}, {"name", "K"}, {"paymentTermsDays", -1}}, core::kCheckFields},
      {{{"kind", "customer"}, {"name", "K"}, {"paymentTermsDays", 1.5}}, core::kCheckFields},
      {Json(nullptr), core::kCheckFields},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(refusal(one.input), one.message) << one.input.dump();
  }
  // Counted after the whole table, so a row left behind by any one case is caught. The digests are
  // counted too, because a refused call must not leave its externalRef taken.
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM external_ref_digests"), 0);
}

// The accepted edge of the limit: 3650 passes here, and 3651 is refused in the table above.
TEST_F(ContactsTest, TermsUpToTenYearsAreKept) {
  EXPECT_EQ(
      upsert({{"kind", "supplier"}, {"name", "K"}, {"paymentTermsDays", 3650}})["paymentTermsDays"],
      3650);
}

TEST_F(ContactsTest, AChangeKeepsWhatItDoesNotNameAndClearsWhatItSendsEmpty) {
  const Json full = upsert({{"kind", "supplier"},
                            {"name", "Otieno Hardware"},
                            {"taxId", "A001234567Z"},
                            {"phone", "0700 100 200"},
                            {"email", "o@h.ke"},
                            {"paymentTermsDays", 14}});
  const std::string id = full["id"].get<std::string>();

  // Neither kind nor name is sent, which only a change may do; a new contact without them is
  // refused. Comparing the whole record with `full` shows that the other fields kept their values.
  Json changed = upsert({{"id", id}, {"phone", "0711 100 200"}});
  Json expected = full;
  expected["phone"] = "0711 100 200";
  EXPECT_EQ(changed, expected);

  // Null and a text of only spaces both clear the field. The phone is set again at the start of
  // each round, since otherwise the second round would find it already empty and prove nothing.
  for (const Json& cleared : {Json(nullptr), Json("   ")}) {
    upsert({{"id", id}, {"phone", "0722 100 200"}});
    changed = upsert({{"id", id}, {"phone", cleared}});
    expected["phone"] = nullptr;
    EXPECT_EQ(changed, expected) << cleared.dump();
  }

  // An existing contact keeps its kind when none is sent.
  EXPECT_EQ(upsert({{"id", id}, {"name", "Otieno Hardware Ltd"}})["kind"], "supplier");
}

// An externalRef makes creation repeatable: the same content under it answers the contact already
// made, and different content is refused, not taken as a change. Changing a contact goes by its
// id.
TEST_F(ContactsTest, AnExternalRefMakesOneContactAndRefusesAnotherCallUnderIt) {
  const Json input = {{"kind", "customer"}, {"name", "Achieng"}, {"externalRef", "crm-7"}};
  const Json first = upsert(input);
  // Derived from the reference, so another device makes the same id; not drawn
  // from the host.
  EXPECT_FALSE(first["id"].get<std::string>().starts_with("id-"));

  // The same call, its members in another order, answers the first contact.
  const Json again = upsert({{"externalRef", "crm-7"}, {"name", "Achieng"}, {"kind", "customer"}});
  EXPECT_EQ(again, first);
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 1);

  EXPECT_EQ(refusal({{"kind", "customer"}, {"name", "Achieng Ltd"}, {"externalRef", "crm-7"}}),
            "This externalRef belongs to a different contact");

  // With an id the reference is ignored: the contact changes, its reference stays.
  const Json renamed = upsert({{"id", first["id"]}, {"name", "Achieng W."}, {"externalRef", "x"}});
  EXPECT_EQ(renamed["name"], "Achieng W.");
  // The result has two layers: the outer one says whether the read worked, the inner optional
  // whether a contact holds the reference. For "x" the read works and the inner value is empty, so
  // the reference sent with an id was not recorded.
  const auto found = contact_id_by_external_ref(books(), "crm-7");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, first["id"].get<std::string>());
  EXPECT_EQ(*contact_id_by_external_ref(books(), "x"), std::nullopt);
}

// `foreign` compares both the creator and the last writer with the acting user, so the test
// changes the actor between writes and reads. The first contact is written with no session actor
// set, which stands for the owner.
TEST_F(ContactsTest, ForeignIsReadAgainstWhoeverActsNow) {
  const std::string owners =
      upsert({{"kind", "customer"}, {"name", "Owner's"}})["id"].get<std::string>();
  books().session_actor = test_support::member_actor({"people.edit", "people.view"});
  const std::string members =
      upsert({{"kind", "customer"}, {"name", "Member's"}})["id"].get<std::string>();

  // Reads afresh through get_contact at each call, because a reply kept from earlier would hold
  // the answer for whoever acted then.
  const auto foreign = [&](const std::string& id) {
    const auto contact = get_contact(books(), id);
    EXPECT_TRUE(contact) << id;
    return contact && contact->foreign;
  };
  EXPECT_TRUE(foreign(owners));
  EXPECT_FALSE(foreign(members));
  // Writing it does not make it the member's: its creator still differs.
  upsert({{"id", owners}, {"phone", "0700 100 200"}});
  EXPECT_TRUE(foreign(owners));

  // Back to the owner. The first contact is the owner's by creation but was last written by the
  // member, and the second was created by the member, so both now read as foreign.
  books().session_actor.reset();
  EXPECT_TRUE(foreign(owners));  // last written by the member
  EXPECT_TRUE(foreign(members));
}

TEST_F(ContactsTest, AStoredRowThatBreaksItsRulesIsAStorageError) {
  // An id with a control character is not an identifier.
  exec("INSERT INTO contacts(id,kind,name) VALUES('bad'||char(1),'customer','A')");
  // The same bytes as the inserted id, char(1) being \x01. The row is therefore found and fails on
  // being read, which is why the code is STORAGE_ERROR and the message is not "Contact not found".
  const auto read = get_contact(books(), "bad\x01");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, "STORAGE_ERROR");
}

// The names are picked to expose wildcards. If % and _ kept their meaning in a LIKE pattern, "50%"
// would also find "Alpha 500" and "a_b" would also find "Gamma axb".
TEST_F(ContactsTest, ListingFiltersByKindAndSearchesLiterally) {
  for (const auto& [kind, name] :
       std::vector<std::pair<std::string, std::string>>{{"customer", "beta 50% off"},
                                                        {"supplier", "Alpha 500"},
                                                        {"both", "alpha a_b"},
                                                        {"customer", "Gamma axb"},
                                                        {"customer", "Back\\slash"},
                                                        {"supplier", "Alpha 500"}}) {
    upsert({{"kind", kind}, {"name", name}});
  }
  struct Case {
    Json filter;
    std::vector<std::string> names;
  };
  // A contact of kind `both` is listed under customer and under supplier, but asking for `both`
  // leaves out the single kinds. The search text is trimmed, so " 500 " finds "Alpha 500" and a
  // blank search filters nothing.
  const std::vector<Case> cases = {
      // Name order regardless of letter case, then creation order.
      {Json(nullptr),
       {"Alpha 500", "Alpha 500", "alpha a_b", "Back\\slash", "beta 50% off", "Gamma axb"}},
      {Json::object(),
       {"Alpha 500", "Alpha 500", "alpha a_b", "Back\\slash", "beta 50% off", "Gamma axb"}},
      {{{"kind", "customer"}}, {"alpha a_b", "Back\\slash", "beta 50% off", "Gamma axb"}},
      {{{"kind", "supplier"}}, {"Alpha 500", "Alpha 500", "alpha a_b"}},
      {{{"kind", "both"}}, {"alpha a_b"}},
      {{{"search", "50%"}}, {"beta 50% off"}},
      {{{"search", "a_b"}}, {"alpha a_b"}},
      {{{"search", "k\\s"}}, {"Back\\slash"}},
      {{{"search", "ALPHA"}}, {"Alpha 500", "Alpha 500", "alpha a_b"}},
      {{{"search", "   "}},
       {"Alpha 500", "Alpha 500", "alpha a_b", "Back\\slash", "beta 50% off", "Gamma axb"}},
      {{{"kind", "supplier"}, {"search", " 500 "}}, {"Alpha 500", "Alpha 500"}},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(listed_names(one.filter), one.names) << one.filter.dump();
  }
  // An unknown kind, an unknown key and a value that is not an object are refused, while null
  // above counts as no filter.
  for (const Json& bad : {Json{{"kind", "vendor"}}, Json{{"title", "x"}}, Json("customer")}) {
    const auto reply = call_with("listContacts", {bad});
    ASSERT_FALSE(reply) << bad.dump();
    EXPECT_EQ(reply.error().message, core::kCheckFields);
  }
}

// Each contact can match through one field only. Part of a value is enough and letter case is
// ignored: "712" lies inside the phone, and "p05" finds a PIN stored in capitals.
TEST_F(ContactsTest, ListingSearchesPhoneEmailAndTaxIdToo) {
  upsert({{"kind", "customer"}, {"name", "A"}, {"phone", "0712 111 222"}});
  upsert({{"kind", "customer"}, {"name", "B"}, {"email", "b@duka.ke"}});
  upsert({{"kind", "customer"}, {"name", "C"}, {"taxId", "P051234567X"}});
  EXPECT_EQ(listed_names({{"search", "712"}}), std::vector<std::string>{"A"});
  EXPECT_EQ(listed_names({{"search", "DUKA"}}), std::vector<std::string>{"B"});
  EXPECT_EQ(listed_names({{"search", "p05"}}), std::vector<std::string>{"C"});
}

// find_or_create_customer runs on its caller's write, as invoice creation does.
class CustomerChoiceTest : public ContactsTest {
 public:
  // Returns what the function chose after the transaction has ended, so a test can read the
  // committed rows next.
  core::Result<CustomerChoice> choose(const std::optional<std::string>& contact_id,
                                      const std::optional<std::string>& name) {
    // Starts as an error, so that a transaction failing before the lambda runs cannot pass for a
    // chosen customer.
    core::Result<CustomerChoice> chosen = std::unexpected(core::internal_error("not run"));
    const auto written = write_transaction(books(), [&](BooksContext& inner) -> core::Status {
      chosen = find_or_create_customer(inner, contact_id, name);
      // Passing the error on is what makes the transaction fail; returning success here would
      // commit after a refused choice.
      if (!chosen) return std::unexpected(chosen.error());
      return {};
    });
    EXPECT_EQ(written.has_value(), chosen.has_value());
    return chosen;
  }
};

// Two contacts share the name apart from letter case, and the typed text has a third spelling. The
// supplier wins by age, although the other is already a customer.
TEST_F(CustomerChoiceTest, ATypedNameFindsTheOldestContactOfThatNameAndWidensASupplier) {
  const std::string supplier =
      upsert({{"kind", "supplier"}, {"name", "Mama Mboga"}})["id"].get<std::string>();
  upsert({{"kind", "customer"}, {"name", "MAMA MBOGA"}});

  const auto chosen = choose(std::nullopt, "  mama mboga ");
  ASSERT_TRUE(chosen) << chosen.error().message;
  EXPECT_EQ(chosen->contact.id, supplier);
  EXPECT_EQ(chosen->contact.kind, ContactKind::Both);
  // The document prints the name as typed, trimmed, and not the contact's stored "Mama Mboga".
  EXPECT_EQ(chosen->customer_name, "mama mboga");
  // Read again from the books, since the returned record alone would not show that the widened
  // kind was stored.
  EXPECT_EQ(get_contact(books(), supplier)->kind, ContactKind::Both);
}

TEST_F(CustomerChoiceTest, ANewNameBecomesACustomerAndAChosenContactPrintsItsOwnName) {
  const auto made = choose(std::nullopt, "Juma");
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(made->contact.kind, ContactKind::Customer);
  EXPECT_EQ(made->contact.origin, "manual");
  EXPECT_EQ(made->contact.payment_terms_days, 0u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 1);

  // A blank name beside a chosen contact counts as no name, so the contact's own is printed.
  const auto chosen = choose(made->contact.id, "   ");
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->customer_name, "Juma");
  // A name typed beside a chosen contact is what the document prints.
  EXPECT_EQ(choose(made->contact.id, " Juma & Sons ")->customer_name, "Juma & Sons");
}

TEST_F(CustomerChoiceTest, ACustomerNeitherChosenNorNamedIsRefused) {
  for (const std::optional<std::string>& name :
       {std::optional<std::string>(), std::optional<std::string>(" \n ")}) {
    const auto chosen = choose(std::nullopt, name);
    ASSERT_FALSE(chosen);
    EXPECT_EQ(chosen.error().message, "Enter the customer's name");
  }
  // A chosen id that does not exist is refused even with a name beside it; the name is no
  // fallback.
  EXPECT_EQ(choose("nobody", "Juma").error().message, "Contact not found");
  EXPECT_EQ(choose(std::nullopt, std::string(257, 'j')).error().message,
            "This text is too long. Shorten it and try again.");
  // Covers the last two calls as well: neither "Juma" nor the name of 257 letters left a contact
  // behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 0);
}

// The first call widens the stored supplier and the second creates a contact. Returning an error
// from the lambda then undoes both, so the supplier has its old kind and one row remains.
TEST_F(CustomerChoiceTest, WhatItWidensOrMakesFallsWithTheCallersWrite) {
  const std::string supplier =
      upsert({{"kind", "supplier"}, {"name", "Duka"}})["id"].get<std::string>();
  const auto written = write_transaction(books(), [&](BooksContext& inner) -> core::Status {
    EXPECT_TRUE(find_or_create_customer(inner, std::nullopt, "duka"));
    EXPECT_TRUE(find_or_create_customer(inner, std::nullopt, "New one"));
    return std::unexpected(core::invalid_input("the document failed"));
  });
  ASSERT_FALSE(written);
  EXPECT_EQ(get_contact(books(), supplier)->kind, ContactKind::Supplier);
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 1);
}

// These functions serve other parts of the books. For an unknown id contact_name gives an error,
// while contact_exists gives a successful false.
TEST_F(ContactsTest, TheBooksReadNamesExistenceAndSearchHits) {
  const std::string id = upsert({{"kind", "customer"},
                                 {"name", "Njeri"},
                                 {"phone", "0712 345 678"},
                                 {"taxId", "P051234567X"}})["id"]
                             .get<std::string>();
  EXPECT_EQ(*contact_name(books(), id), "Njeri");
  EXPECT_EQ(contact_name(books(), "nobody").error().message, "Contact not found");
  EXPECT_TRUE(*contact_exists(books(), id));
  EXPECT_FALSE(*contact_exists(books(), "nobody"));

  // A hit carries only id, name and kind, so the comparison also fails if the phone or PIN appears
  // in it.
  const Json hit = Json::array({{{"id", id}, {"name", "Njeri"}, {"kind", "customer"}}});
  struct Case {
    std::string_view pattern;
    std::string_view text;
    bool found;
  };
  // A phone number or tax PIN must match whole; a name anywhere.
  for (const Case& one :
       {Case{"%jer%", "jer", true}, Case{"%0712%", "0712", false},
        Case{"%0712 345 678%", "0712 345 678", true}, Case{"%p051234567x%", "p051234567x", false},
        Case{"%P051234567X%", "P051234567X", true}}) {
    const auto hits = search_contacts(books(), one.pattern, one.text, 6);
    ASSERT_TRUE(hits);
    EXPECT_EQ(*hits, one.found ? hit : Json::array()) << one.text;
  }
}

}  // namespace
}  // namespace tavoro::db
