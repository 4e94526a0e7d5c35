// What the assistant may read, read through every assistant read the catalogue
// lists: a member without the payroll grant meets no payroll figure, reason or
// employee in any reply, and nobody, the payroll member and the device owner
// included, meets an employee's KRA PIN.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/actor.hpp"
#include "core/registry.hpp"
#include "db/ai/collection_projection.hpp"
#include "db/ai/read_catalogue.hpp"
#include "db/ai/testing/record_rows.hpp"
#include "db/base/audit.hpp"
#include "db/base/modules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/entry/record_member_tables.hpp"
#include "db/payroll/testing/posted_run.hpp"

namespace tavoro::db {
namespace {

const AuditAction kPayeOverrideSaved{"payroll.paye_override.saved", FieldClass::Pay};
const AuditAction kAdvanceRecorded{"payroll.advance.recorded", FieldClass::Pay};

using core::Json;

constexpr std::string_view kKraPin = "A123456789B";

class AssistantLeaksTest : public test_support::PostedRunTest {
 public:
  void SetUp() override {
    PostedRunTest::SetUp();
    for (const ModuleDef& module : module_table()) set_module(module.id, true);
    store_employee("emp-baraka", test_support::pay_record("Zawadi Mutheu", 9'000'000));
    ASSERT_FALSE(create().empty()) << "a run with a payslip";
    const auto audited = write_transaction(*ctx, [](BooksContext& inner) -> core::Status {
      TAVORO_TRY(write_audit_log(inner, kPayeOverrideSaved,
                                 Json{{"employeeId", "emp-baraka"},
                                      {"paye", 2'468'013},
                                      {"reason", "KRA ruling for Zawadi Mutheu"}}));
      return write_audit_log(inner, kAdvanceRecorded,
                             Json{{"employeeId", "emp-baraka"}, {"amount", 777'700}});
    });
    ASSERT_TRUE(audited) << audited.error().message;
  }

  // Every reply the assistant can be given: each catalogue method called as it
  // is, each list through aiFind and each record kind through aiGet, for the
  // employee and the first audit event. Refusals carry no record, so only the
  // answers are kept.
  std::vector<std::pair<std::string, std::string>> every_reply(const core::Actor& reader) {
    std::vector<std::pair<std::string, std::string>> replies;
    const auto keep = [&](std::string label, std::string_view method, const Json& arg) {
      const std::vector<Json> args = arg.is_null() ? std::vector<Json>{} : std::vector<Json>{arg};
      ctx->session_actor = reader;
      const auto reply = dispatch(*ctx, method, args);
      ctx->session_actor.reset();
      if (reply) replies.emplace_back(std::move(label), reply->dump());
    };
    std::vector<std::string_view> methods;
    for (const AiEntityRow& row : ai_entities()) methods.push_back(row.read.method);
    for (const AiReadRow& row : ai_reports()) methods.push_back(row.method);
    for (std::string_view method : methods) {
      keep(std::string(method), method, nullptr);
      keep(std::string(method) + " {}", method, Json::object());
    }
    for (const AiEntityRow& row : ai_entities()) {
      if (!collection_projection(row.read.key)) continue;
      keep("aiFind " + std::string(row.read.key), "aiFind",
           Json{{"entity", row.read.key}, {"fields", "detailed"}});
      for (std::string_view id : {"emp-baraka", "1"}) {
        keep("aiGet " + std::string(row.kind), "aiGet", Json{{"kind", row.kind}, {"id", id}});
      }
    }
    return replies;
  }
};

TEST_F(AssistantLeaksTest, AMemberWithoutThePayrollGrantReadsNoPayroll) {
  const core::Actor sales = test_support::actor_via(
      core::ActorVia::assistant(), {"sales.view", "reports.view", "people.view", "stock.view"});
  const auto replies = every_reply(sales);
  bool read_audit = false;
  for (const auto& [read, text] : replies) {
    read_audit = read_audit || text.find("payroll.paye_override.saved") != std::string::npos;
    for (std::string_view secret :
         std::initializer_list<std::string_view>{"KRA ruling", "Zawadi", "24,680.13", "2468013",
                                                 "7,777.00", "777700", "emp-baraka", kKraPin}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << read << " shows " << secret;
    }
  }
  EXPECT_TRUE(read_audit) << "the audit trail itself is readable: what happened, not its detail";
}

TEST_F(AssistantLeaksTest, NobodyReadsAnEmployeesKraPin) {
  core::Actor owner = core::device_owner_actor();
  owner.via = core::ActorVia::assistant();
  const core::Actor payroll = test_support::actor_via(
      core::ActorVia::assistant(), {"payroll.view", "reports.view", "people.view"});
  for (const core::Actor& reader : {payroll, owner}) {
    const auto replies = every_reply(reader);
    bool read_employee = false;
    for (const auto& [read, text] : replies) {
      read_employee = read_employee || text.find("emp-baraka") != std::string::npos;
      EXPECT_EQ(text.find(kKraPin), std::string::npos) << reader.id << ": " << read;
    }
    EXPECT_TRUE(read_employee) << reader.id << " reads the employee";
  }
}

// The members of a person's and a business's record, each written with a value
// found nowhere else: the names a reader may be shown as aliases, and what no
// assistant reads (identity, contact details, a member no one declared).
struct Probe {
  std::string_view key;
  std::string_view value;
  bool name = false;  // shown only while names are shared
};
constexpr Probe kEmployeeProbes[] = {
    {"surname", "Kiprono", true},
    {"otherNames", "Faraji Juma", true},
    {"email", "faraji.home@mail.example"},
    {"personalEmail", "faraji.own@mail.example"},
    {"workEmail", "faraji.work@mail.example"},
    {"personalPhone", "0722000111"},
    {"workPhone", "0733000222"},
    {"address", "Plot 7 Kiambu Road"},
    {"dateOfBirth", "1990-02-03"},
    {"identityNumber", "ID-27182818"},
    {"sex", "probe-sex"},
    {"maritalStatus", "probe-marital"},
    {"housing", "probe-housing"},
    {"unDeclaredProbe", "Ultramarine"},
};
constexpr Probe kContactProbes[] = {
    {"name", "Amani Hardware Ltd", true},
    {"email", "baraka.fundi@mail.example"},
    {"phone", "0711234567"},
    {"taxId", "A055512345Q"},
    {"supplierPin", "P051299999X"},
    // What KRA's control unit signed an invoice with (test_support::write_record_rows).
    {"receiptSignature", "Sig-7f3a9c"},
    {"internalData", "Int-7f3a9c"},
    // The bank details a payment run froze and the bank file made of them.
    {"bank", "Equity Bank"},
    {"branch", "Kilimani branch"},
    {"account", "0170299988877"},
    {"paybill", "PB-522533"},
    {"till", "TILL-884422"},
    {"accountReference", "REF-AMANI-17"},
};

class AssistantRecordClassesTest : public AssistantLeaksTest {
 public:
  void SetUp() override {
    AssistantLeaksTest::SetUp();
    std::string set = "data_json";
    for (const Probe& probe : kEmployeeProbes) {
      set = "json_set(" + set + ",'$." + std::string(probe.key) + "','" + std::string(probe.value) +
            "')";
    }
    exec("UPDATE employees SET data_json=" + set + " WHERE id='emp-baraka'");
    exec(
        "INSERT INTO contacts(id,kind,name,tax_id,phone,email) VALUES('c-amani','supplier',"
        "'Amani Hardware Ltd','A055512345Q','0711234567','baraka.fundi@mail.example')");
    exec(
        "INSERT INTO etims_purchases(id,supplier_name,supplier_pin,invoice_number,date,total,tax,"
        "fetched_at) "
        "VALUES('p-amani','Amani Hardware Ltd','P051299999X','INV-9','2026-01-05',116000,16000,"
        "'2026-01-05T08:00:00Z')");
    test_support::write_record_rows(*this, account("1020"), account("6100"));
  }

  void share_names(const core::Actor& reader, bool shared) {
    exec("INSERT OR REPLACE INTO ai_prefs(user_id,prefs) VALUES('" + reader.id +
         R"(','{"autoApply":[],"noticeSeen":true,"shareNames":)" + (shared ? "true" : "false") +
         "}')");
  }
};

// Every member a people record hands the assistant is declared: the employee
// record as its writer writes it, and each column of the contacts list.
TEST_F(AssistantRecordClassesTest, EveryMemberOfAPeopleRecordHasADeclaredClass) {
  const auto declared = [](std::string_view kind, std::string_view key) {
    const auto members = find_record_members(declared_record_members(), kind);
    return members && std::ranges::find(*members, key, &RecordMember::key) != members->end();
  };
  EmployeeInput full = test_support::pay_record("Zawadi Mutheu", 9'000'000);
  full.surname = full.other_names = full.staff_number = full.date_of_birth = "x";
  full.work_permit = WorkPermit{};
  full.next_of_kin = std::vector<RelatedPerson>{};
  full.dependants = std::vector<Dependant>{};
  full.weekly_hours = 40;
  full.retirement_age = 60;
  full.work_pattern = std::vector<std::uint8_t>{1, 2};
  full.overtime_eligible = true;
  full.work_phone_in_directory = true;
  const Json written = employee_input_to_json(full);
  for (const auto& [key, value] : written.items()) {
    EXPECT_TRUE(declared("employee", key)) << "employee " << key;
  }
  ctx->session_actor = test_support::actor_via(core::ActorVia::assistant(),
                                               {"people.view", "payroll.view", "hr.view"});
  const std::vector<Json> find = {Json{{"entity", "contacts"}}};
  const auto contacts = dispatch(*ctx, "aiFind", find);
  // The row's own id stands over the null one the stored record writes.
  const std::vector<Json> find_employees = {Json{{"entity", "employees"}}};
  const auto employees = dispatch(*ctx, "aiFind", find_employees);
  ctx->session_actor.reset();
  ASSERT_TRUE(employees) << employees.error().message;
  EXPECT_EQ((*employees)["rows"][0]["id"], "emp-baraka");
  ASSERT_TRUE(contacts) << contacts.error().message;
  ASSERT_FALSE((*contacts)["rows"].empty());
  const CollectionProjection* list = *collection_projection("contacts");
  std::string select(list->select);
  for (std::size_t at = 0; at != std::string::npos;) {
    const std::size_t comma = select.find(',', at);
    std::string column = select.substr(at, comma == std::string::npos ? comma : comma - at);
    const std::size_t as = column.rfind(" AS ");
    column = as == std::string::npos ? column.substr(column.find('.') + 1) : column.substr(as + 4);
    EXPECT_TRUE(declared("contact", column)) << "contact " << column;
    at = comma == std::string::npos ? comma : comma + 1;
  }
}

// Every read the catalogue offers, as every built-in role, with names shared
// or not: no identity, contact detail or undeclared member, and no name but
// while names are shared.
TEST_F(AssistantRecordClassesTest, NoReadHandsAMemberOfAClassTheAssistantMayNotRead) {
  bool read_records = false;
  for (const core::BuiltinRole& role : core::builtin_roles()) {
    const core::Actor reader = test_support::actor_via(core::ActorVia::assistant(),
                                                       {role.grants.begin(), role.grants.end()});
    for (const bool shared : {false, true}) {
      share_names(reader, shared);
      for (const auto& [read, text] : every_reply(reader)) {
        read_records = read_records || text.find("c-amani") != std::string::npos;
        for (const std::span<const Probe> probes :
             {std::span<const Probe>(kEmployeeProbes), std::span<const Probe>(kContactProbes)}) {
          for (const Probe& probe : probes) {
            if (probe.name && shared) continue;
            EXPECT_EQ(text.find(probe.value), std::string::npos)
                << role.name << (shared ? " sharing names" : "") << ": " << read << " shows "
                << probe.key;
          }
        }
      }
    }
  }
  EXPECT_TRUE(read_records) << "some role reads the contact";
}

// The members a list's rows carry, as its select names them: a column's alias,
// else its name. Pseudo-columns (`_data` and the like) are unpacked by the read
// and stand for no member of their own.
std::vector<std::string> select_members(const CollectionProjection& list) {
  std::vector<std::string> members;
  const std::string select(list.select);
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t at = 0; at <= select.size(); ++at) {
    const char c = at < select.size() ? select[at] : ',';
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c != ',' || depth != 0) continue;
    std::string column = select.substr(start, at - start);
    start = at + 1;
    const std::size_t as = column.rfind(" AS ");
    column = as == std::string::npos ? column.substr(column.find('.') + 1) : column.substr(as + 4);
    if (!column.starts_with('_')) members.push_back(column);
  }
  return members;
}

// The members of a record that its declaration does not name, as "key" or
// "outer.key" for a member of an object nested in it.
void undeclared_members(const Json& record, std::span<const RecordMember> members,
                        const std::string& prefix, std::vector<std::string>& out) {
  for (const auto& [key, value] : record.items()) {
    const auto member = std::ranges::find(members, key, &RecordMember::key);
    if (member == members.end()) {
      out.push_back(prefix + key);
      continue;
    }
    if (member->shown != MemberShown::Nested) continue;
    const auto nested = member->nested.empty() ? members : member->nested;
    if (value.is_object()) undeclared_members(value, nested, prefix + key + ".", out);
    for (const Json& item : value.is_array() ? value : Json::array()) {
      if (item.is_object()) undeclared_members(item, nested, prefix + key + ".", out);
    }
  }
}

// Every record of a reply (an object with an id not inside another record), as
// the projection walks it, with the members its kind does not declare.
void reply_undeclared(const Json& value, std::span<const RecordMember> members,
                      std::vector<std::string>& out, std::vector<std::string>& ids) {
  if (value.is_object() && value.contains("id")) {
    undeclared_members(value, members, "", out);
    if (value["id"].is_string()) ids.push_back(value["id"]);
    return;
  }
  if (value.is_structured()) {
    for (const Json& item : value) reply_undeclared(item, members, out, ids);
  }
}

// Each declared kind, read every way the catalogue offers it: its list's
// columns, its list method's own reply and, for a kind read one record at a
// time, that method's reply for each record, as the book's owner reads them
// before the projection. A member the kind does not declare would be dropped
// from the assistant's reply, so a writer that adds one fails here first.
TEST_F(AssistantRecordClassesTest, EveryMemberOfADeclaredKindHasADeclaredClass) {
  for (const AiEntityRow& row : ai_entities()) {
    const auto members = find_record_members(declared_record_members(), row.kind);
    if (!members || row.kind == "employee" || row.kind == "contact") continue;
    std::vector<std::string> found;
    std::vector<std::string> unused;
    if (const auto list = collection_projection(row.read.key)) {
      for (const std::string& column : select_members(**list)) {
        if (std::ranges::find(*members, column, &RecordMember::key) == members->end()) {
          found.push_back(column);
        }
      }
      // The stored record a list unpacks into its rows (`_data`).
      const std::string select((*list)->select);
      const std::size_t data = select.find(" AS _data");
      if (data != std::string::npos) {
        const std::size_t start = select.rfind(',', data) + 1;
        const std::string column = select.substr(start, data - start);
        const std::string stored =
            rows_text("SELECT " + column + " FROM " + std::string((*list)->table) + " d");
        for (std::size_t at = 0; at < stored.size();) {
          const std::size_t end = std::min(stored.find("; {", at), stored.size());
          Json record = core::parse_json(stored.substr(at, end - at));
          if (record.is_object()) {
            record["id"] = "stored";
            reply_undeclared(record, *members, found, unused);
          }
          at = end + 2;
        }
      }
    }
    // The records of the kind, as its list reads them.
    std::vector<std::string> ids;
    for (const AiEntityRow& listed : ai_entities()) {
      const auto list = collection_projection(listed.read.key);
      if (listed.kind != row.kind || !list) continue;
      const std::string stored = rows_text("SELECT id FROM " + std::string((*list)->table));
      for (std::size_t at = 0; at < stored.size();) {
        const std::size_t end = std::min(stored.find("; ", at), stored.size());
        ids.push_back(stored.substr(at, end - at));
        at = end + 2;
      }
    }
    // The fixture's invoice, entry and order, for the reads of their parts,
    // and a date for the reads of a state as at one (the asset register).
    std::vector<std::vector<Json>> calls = {
        {},
        {Json::object()},
        {Json{{"asAt", "2026-12-31"}}},
        {Json("inv-1")},
        {Json(rows_text("SELECT id FROM entries WHERE memo='Diesel for the van'"))},
        {Json("po-1")}};
    const bool one_at_a_time = row.read.method.starts_with("get") ||
                               row.read.method == "payrollRun" ||
                               row.read.method == "approvalJournal";
    if (one_at_a_time) {
      calls.clear();
      for (const std::string& id : ids) calls.push_back({Json(id)});
    }
    bool read_some = false;
    std::string refused;
    for (const std::vector<Json>& args : calls) {
      const auto reply = dispatch(*ctx, row.read.method, args);
      if (!reply) {
        refused = reply.error().message;
        continue;
      }
      std::vector<std::string> listed;
      reply_undeclared(*reply, *members, found, listed);
      read_some = read_some || !listed.empty();
    }
    EXPECT_TRUE(read_some) << row.read.method << " reads no " << row.kind << ": " << refused;
    for (const std::string& key : found) {
      ADD_FAILURE() << row.kind << " " << key << " (" << row.read.method << ")";
    }
  }
}

// The kinds still projected by their keys' words, found from the catalogue:
// a kind it adds is either declared or named here, so none slips by.
TEST_F(AssistantRecordClassesTest, OnlyTheKindsNamedHereAreLeftToTheKeyLists) {
  std::vector<std::string_view> left;
  for (const AiEntityRow& row : ai_entities()) {
    if (!find_record_members(declared_record_members(), row.kind) &&
        std::ranges::find(left, row.kind) == left.end()) {
      left.push_back(row.kind);
    }
  }
  std::ranges::sort(left);
  const std::vector<std::string_view> expected = {"company", "payroll_run", "payslip"};
  EXPECT_EQ(left, expected);
}

}  // namespace
}  // namespace tavoro::db
