// What the assistant may read, read through every assistant read the catalogue
// lists: a member without the payroll grant meets no payroll figure, reason or
// employee in any reply, and nobody, the payroll member and the device owner
// included, meets an employee's KRA PIN.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/actor.hpp"
#include "core/hidden_names.hpp"
#include "core/registry.hpp"
#include "db/ai/collection_projection.hpp"
#include "db/ai/read_catalogue.hpp"
#include "db/ai/read_projection.hpp"
#include "db/ai/read_queries.hpp"
#include "db/ai/read_reports.hpp"
#include "db/ai/testing/record_rows.hpp"
#include "db/base/audit.hpp"
#include "db/base/class_reads.hpp"
#include "db/base/modules.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/entry/assistant_report_bindings.hpp"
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
    run = create();
    ASSERT_FALSE(run.empty()) << "a run with a payslip";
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
  // employee, the first audit event, the pay run and its line, and the pay run
  // and the employee's payslip read by their ids. Refusals carry no record, so
  // only the answers are kept.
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
      const std::string line = rows_text("SELECT id FROM payroll_lines");
      for (const std::string& id : {std::string("emp-baraka"), std::string("1"), run, line}) {
        keep("aiGet " + std::string(row.kind) + " " + id, "aiGet",
             Json{{"kind", row.kind}, {"id", id}});
      }
    }
    keep("payrollRun " + run, "payrollRun", Json(run));
    const auto payslip = [&] {
      const std::vector<Json> args = {Json(run), Json("emp-baraka")};
      ctx->session_actor = reader;
      const auto reply = dispatch(*ctx, "payrollPayslip", args);
      ctx->session_actor.reset();
      if (reply) replies.emplace_back("payrollPayslip", reply->dump());
    };
    payslip();
    return replies;
  }

  std::string run;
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
    {"name", "Zawadi Mutheu", true},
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
    {"kraPin", "A123456789B"},
    {"nssfNumber", "NSSF-31415926"},
    {"shaNumber", "SHA-16180339"},
    {"phone", "0744000333"},
    {"paymentMethod.account", "0199887766"},
    {"sex", "probe-sex"},
    {"maritalStatus", "probe-marital"},
    {"housing", "probe-housing"},
};
// A member no one declared, on an employee of her own in a test of its own: a
// read of employees' records whole (the pay run's, the employees list's)
// refuses a record it cannot read, so the probe stays out of the book the
// other tests read.
constexpr Probe kUndeclaredProbe = {"unDeclaredProbe", "Ultramarine"};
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
    // The employee as she stands and as the run's line froze her: a pay run and
    // a payslip read the line's copy.
    for (const auto& [table, root, where] :
         {std::tuple{"employees", "$.", "id='emp-baraka'"},
          std::tuple{"payroll_lines", "$.employee.data.", "employee_id='emp-baraka'"}}) {
      std::string set = "data_json";
      for (const Probe& probe : kEmployeeProbes) {
        set = "json_set(" + set + ",'" + root + std::string(probe.key) + "','" +
              std::string(probe.value) + "')";
      }
      exec("UPDATE " + std::string(table) + " SET data_json=" + set + " WHERE " + where);
    }
    // What the preparer and HR wrote on the line, naming her, and HR's figures
    // moved since it was made, which the run warns of by her name.
    exec(
        "UPDATE payroll_lines SET data_json=json_set(data_json,'$.input.hrNote','Sick note of "
        "Zawadi Mutheu','$.input.overrides',json_array(json_object('figure','paye','amount',"
        "1661585,'reason','Ruling for Zawadi Mutheu')),'$.input.items',json_array(json_object("
        "'definition',json_object('id','loan','name','Loan of Zawadi Mutheu','kind','deduction',"
        "'treatment','loan','taxable',json('false'),'pensionable',json('false'),'shif',NULL,"
        "'ahl',NULL,'accountId',NULL,'active',json('true')),'rate',100000,'unitsMilli',1000)),"
        "'$.itemAmounts',json_array(100000),'$.warnings',json_array('Zawadi Mutheu has no SHA "
        "number'),'$.hrSnapshot.fingerprint','stale') WHERE employee_id='emp-baraka'");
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

// A member no one declared goes to no one: the employees list, which hands
// the stored record as it stands, drops it for every built-in role.
TEST_F(AssistantRecordClassesTest, AMemberNoOneDeclaredGoesToNoOne) {
  exec(
      "INSERT INTO employees(id,data_json,created_at,updated_at) VALUES('emp-imani',"
      "json_object('name','Imani Otieno','" +
      std::string(kUndeclaredProbe.key) + "','" + std::string(kUndeclaredProbe.value) +
      "'),'2026-01-01T00:00:00Z','2026-01-01T00:00:00Z')");
  bool read_her = false;
  for (const core::BuiltinRole& role : core::builtin_roles()) {
    const core::Actor reader = test_support::actor_via(core::ActorVia::assistant(),
                                                       {role.grants.begin(), role.grants.end()});
    for (const auto& [read, text] : every_reply(reader)) {
      read_her = read_her || text.find("emp-imani") != std::string::npos;
      EXPECT_EQ(text.find(kUndeclaredProbe.value), std::string::npos)
          << role.name << ": " << read << " shows " << kUndeclaredProbe.key;
    }
  }
  EXPECT_TRUE(read_her) << "some role reads her record";
}

// Every read the catalogue offers the assistant answers in this book, which
// holds every member of the people records and a pay run: a read refused here
// would pass the tests above unread.
TEST_F(AssistantRecordClassesTest, ThePeopleAndPayReadsAnswerInTheProbedBook) {
  core::Actor owner = core::device_owner_actor();
  owner.via = core::ActorVia::assistant();
  const std::vector<std::pair<std::string, std::string>> replies = every_reply(owner);
  for (std::string_view read : {"employees", "payrollRuns", "payrollPayslip",
                                "aiGet employee emp-baraka", "listContacts"}) {
    const bool answered =
        std::ranges::any_of(replies, [&](const auto& reply) { return reply.first == read; });
    EXPECT_TRUE(answered) << read;
  }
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
    const RecordMembers* kind = find_record_kind(declared_record_members(), row.kind);
    if (!kind || row.kind == "employee" || row.kind == "contact") continue;
    const auto members = std::optional(kind->members);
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
    // a date for the reads of a state as at one (the asset register), and the
    // run and its employee for her payslip.
    std::vector<std::vector<Json>> calls = {
        {},
        {Json::object()},
        {Json{{"asAt", "2026-12-31"}}},
        {Json("inv-1")},
        {Json(rows_text("SELECT id FROM entries WHERE memo='Diesel for the van'"))},
        {Json("po-1")},
        {Json(run), Json("emp-baraka")}};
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
      // A read that answers its one record without an id (the company, a
      // payslip) is the record.
      if (kind->reply == RecordReply::Whole && reply->is_object() && !reply->contains("id")) {
        undeclared_members(*reply, *members, "", found);
        listed.emplace_back("whole");
      } else {
        reply_undeclared(*reply, *members, found, listed);
      }
      read_some = read_some || !listed.empty();
    }
    EXPECT_TRUE(read_some) << row.read.method << " reads no " << row.kind << ": " << refused;
    for (const std::string& key : found) {
      ADD_FAILURE() << row.kind << " " << key << " (" << row.read.method << ")";
    }
  }
}

// A member goes to the assistant as it is only where its values come from a
// closed set the program writes: ids and the members naming a person who
// acts (by id), dates and times, amounts, rates, counts and quantities, flags,
// enumerations, and the codes and numbers the books give out. Every other text
// (a reference, a memo, a label, a warning, a file name) is free and passes the
// hidden names and identifiers first, so a new member declared as it is fails
// here until it is shown to be closed.
bool closed_member(std::string_view key) {
  static constexpr std::string_view kClosed[] = {
      // Who acted, by id; what kind of record or step, by its word.
      "createdBy", "updatedBy", "approvedBy", "preparedBy", "matchedBy", "custodianEmployee",
      "employee", "employer", "action", "decision", "direction", "docKind", "documentKind", "kind",
      "type", "role", "method", "source", "sources", "origin", "state", "status", "step", "steps",
      "via", "frequency", "treatment", "law", "obligation", "emphasis", "employmentType",
      "workPattern", "educationLevel", "nationality", "occupationCode", "wageArea",
      "suggestionSource", "suggestedTaxClass", "taxClass", "etimsState", "kraState", "errorCode",
      "priority", "mime", "currency", "accountType",
      // Dates, periods and times the record holds.
      "from", "to", "upTo", "month", "year", "period", "periodStart", "periodEnd", "fiscalStart",
      "fiscalYearStart", "continuousServiceFrom", "contractEnd", "probationEnd", "depreciatedTo",
      "disabilityExpiry", "neededBy", "returnBy", "ratesEffectiveFrom", "reconciledTo", "effective",
      "dueDays", "lifeMonths", "retirementAge", "weeklyHours",
      // Codes and numbers the books give out, and digests.
      "handle", "number", "code", "accountCode", "accumulatedAccount", "costAccount",
      "expenseAccount", "fundingAccount", "gainLossAccount", "liability", "invoiceNumber",
      "invoiceLine", "certificateNumber", "staffNumber", "sku", "plu", "key", "tag", "branch",
      "ref", "originalRef", "seq", "revision", "version", "versionSeries", "packVersion", "hash",
      "prevHash", "fingerprint", "offlineUrl", "copiedFrom", "size", "byteLength", "dims",
      "columns", "unit", "display", "figure", "title", "name",
      // What KRA's signature of a fiscal document holds.
      "etimsUrl", "receiptNumber", "serialNumber", "taxSummary", "totalReceiptNumber", "cuDateTime",
      "receiptLabel", "tisReceiptNumber", "originalInvoiceNumber",
      // An aged table's buckets.
      "days1To30", "days31To60", "days61To90", "days90Plus",
      // Amounts, rates, counts and quantities.
      "amount", "amountPaid", "actual", "ahl", "annualRateBps", "available", "availableCredit",
      "averageCost", "balance", "basicAmount", "basicPay", "basicUnitsMilli", "billedQuantity",
      "budget", "budgetAvailable", "cash", "cashAmount", "cashPaid", "closing", "cost", "count",
      "countedItems", "createdCount", "credit", "credited", "current", "customerWithheldVat",
      "debit", "deducted", "deductible", "discount", "draftRuns", "employerCost", "employerCosts",
      "estimatedCost", "gross", "housing", "inputVat", "insuranceRelief", "itemAmounts",
      "lastCount", "maxAbsAmount", "maxCount", "minAbsAmount", "minAmount", "minimumAmount", "net",
      "netPay", "netPayable", "netProfit", "netUnpaid", "nita", "nssf", "onHand", "opening",
      "openingDepreciation", "outputVat", "outstanding", "owed", "ownerOccupiedInterest", "paid",
      "paye", "pending", "pensionableEarnings", "personalRelief", "postedRuns", "previous", "price",
      "quantity", "rate", "rateBps", "received", "receivedQuantity", "reorderLevel", "reserved",
      "residual", "residualBps", "shif", "shortfall", "statutoryUnpaid", "stockUnitCost",
      "subtotal", "suggestedCreditOffset", "tax", "taxBeforeRelief", "taxRateBps", "taxable",
      "taxableEarnings", "taxablePay", "tierI", "tierII", "total", "totalAssets", "totalCredit",
      "totalDebit", "totalDeductions", "totalEquity", "totalExpenses", "totalIncome",
      "totalLiabilities", "unitCost", "unitPrice", "unitsMilli", "value", "value_minor", "variance",
      "variancePercent", "voluntary", "voluntaryDeductions", "withheld", "withholdingAmount",
      "approvalEpoch", "attempts", "activeEmployees", "oversoldItems", "recurringItems",
      "trackedItems", "toReview", "toFile", "lowStock", "inTransit", "invoiced", "returned",
      "overdue", "open", "done",
      // Flags.
      "active", "allowSelf", "archived", "autoApproved", "autoIssue", "balanced", "birthdayOnHome",
      "calculated", "confirmOversell", "costKnown", "disabilityExemption", "foreign",
      "hasStatements", "inPayroll", "isDefault", "kraHold", "locked", "overridable",
      "overtimeEligible", "paused", "pensionable", "priceIncludesVat", "privatePayroll", "resident",
      "restock", "reversed", "taxesReviewed", "trackBatches", "trackQuantity", "undone",
      "usesUnverifiedRules", "vatOverride", "vatRegistered", "verified", "withdrawn",
      "workPhoneInDirectory"};
  if (key == "id" || key.ends_with("Id") || key.ends_with("Ids")) return true;
  if (key == "date" || key == "at" || key == "asAt" || key.ends_with("Date") ||
      key.ends_with("At")) {
    return true;
  }
  return std::ranges::find(kClosed, key) != std::end(kClosed);
}

// Of the kinds whose `name`, `title` or `handle` is a text the program writes
// (a layout's, a tax working's, a document's number or code), and never one a
// person typed.
bool program_named(std::string_view kind, std::string_view key) {
  if (key == "handle") {
    // A statement line's handle is its reference, a payment's its typed one,
    // a rule's its label: those are free text.
    static constexpr std::string_view kFreeHandles[] = {"statement_line", "supplier_payment",
                                                        "payment", "rule", "recurring"};
    return std::ranges::find(kFreeHandles, kind) == std::end(kFreeHandles);
  }
  return key != "name" || kind.starts_with("report:") || kind == "payment_run";
}

void as_is_members(std::string_view kind, std::span<const RecordMember> members, std::size_t depth,
                   std::vector<std::string>& open) {
  if (depth > 8) return;
  for (const RecordMember& member : members) {
    if (member.shown == MemberShown::Nested && !member.nested.empty()) {
      as_is_members(kind, member.nested, depth + 1, open);
    }
    if (member.shown != MemberShown::AsIs) continue;
    if (!closed_member(member.key) || !program_named(kind, member.key)) {
      open.push_back(std::string(kind) + " " + std::string(member.key));
    }
  }
}

TEST(AssistantRecordDeclarations, NoFreeTextMemberGoesAsItIs) {
  std::vector<std::string> open;
  for (const RecordMembers& kind : declared_record_members()) {
    as_is_members(kind.kind, kind.members, 0, open);
  }
  EXPECT_EQ(open, std::vector<std::string>{});
}

// A probe of a name (a person kept as a customer), a phone number, a KRA PIN,
// an ID number and an e-mail address, and the parts of it that must never
// reach the assistant as written.
constexpr std::string_view kFreeTextProbe =
    "Imani Wekesa 0711222333 A098765432B 23456789 imani.w@mail.example";
constexpr std::string_view kProbeNumbers[] = {"0711222333", "a098765432b", "23456789",
                                              "imani.w@mail.example"};

std::string camel_case(std::string_view column) {
  std::string out;
  bool upper = false;
  for (const char c : column) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return out;
}

// Every text of a stored record, but what its key says is a closed value.
void probe_stored_texts(Json& value, bool closed) {
  if (value.is_string()) {
    if (!closed) value = value.get<std::string>() + " " + std::string(kFreeTextProbe);
  } else if (value.is_array()) {
    for (Json& item : value) probe_stored_texts(item, closed);
  } else if (value.is_object()) {
    for (auto& [key, member] : value.items()) probe_stored_texts(member, closed_member(key));
  }
}

// What of the probe a reply holds as written: the name in any form, any of
// its numbers and its address.
std::vector<std::string> probe_parts_held(const std::string& reply) {
  std::vector<std::string> held;
  if (core::folded_words_hold_name(core::folded_words(reply), "Imani Wekesa")) {
    held.emplace_back("the name");
  }
  std::string lower = reply;
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  for (std::string_view part : kProbeNumbers) {
    if (lower.find(part) != std::string::npos) held.emplace_back(part);
  }
  return held;
}

// The probe written into every free text of every record of the book, found
// from the schema (each text column whose name says no closed value, and each
// such member of a stored record), and read back through every assistant read
// the catalogue offers, as every built-in role and a member with no role,
// names not shared: no part of it reaches the assistant as written.
TEST_F(AssistantRecordClassesTest, AProbeInEveryFreeTextReachesNoReaderAsWritten) {
  exec("INSERT INTO contacts(id,kind,name) VALUES('c-probe','customer','Imani Wekesa')");
  const auto triggers = query_all_rows(
      ctx->connection, "SELECT sql FROM sqlite_master WHERE type='trigger' AND sql IS NOT NULL");
  ASSERT_TRUE(triggers);
  const auto names = query_all_rows(
      ctx->connection, "SELECT name FROM sqlite_master WHERE type='trigger' AND sql IS NOT NULL");
  ASSERT_TRUE(names);
  for (const RowMap& row : *names) exec("DROP TRIGGER \"" + *row_string(row, "name") + "\"");
  const auto tables = query_all_rows(
      ctx->connection,
      "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' AND name "
      "NOT LIKE 'ai_%' AND name NOT IN ('meta','modules','contacts','employees')");
  ASSERT_TRUE(tables);
  const std::string probe_literal = "'" + std::string(kFreeTextProbe) + "'";
  int probed_columns = 0;
  int probed_records = 0;
  for (const RowMap& table_row : *tables) {
    const std::string table = *row_string(table_row, "name");
    const auto columns =
        query_all_rows(ctx->connection, "SELECT name,type FROM pragma_table_info(?)", {table});
    ASSERT_TRUE(columns);
    for (const RowMap& column_row : *columns) {
      const std::string column = *row_string(column_row, "name");
      const std::string type = *row_string(column_row, "type");
      if (!type.empty() && type.find("TEXT") == std::string::npos) continue;
      const std::string quoted = "\"" + column + "\"";
      // A stored record: each of its free members.
      const auto stored = query_all_rows(
          ctx->connection, "SELECT rowid AS r," + quoted + " AS v FROM \"" + table + "\" WHERE " +
                               quoted + " LIKE '{%' AND json_valid(" + quoted + ")");
      if (stored) {
        for (const RowMap& record : *stored) {
          Json value = core::parse_json(*row_string(record, "v"));
          probe_stored_texts(value, false);
          const auto rowid = row_int(record, "r");
          if (!rowid) continue;
          const auto done = sql_execute(
              ctx->connection, "UPDATE \"" + table + "\" SET " + quoted + "=? WHERE rowid=?",
              {value.dump(), *rowid});
          if (done) ++probed_records;
        }
      }
      // A statement's importer is the reader the program chose (a line's
      // `source`).
      if (closed_member(camel_case(column)) || column == "importer") continue;
      const auto done = sql_execute(
          ctx->connection, "UPDATE \"" + table + "\" SET " + quoted + "=" + quoted + "||' '||" +
                               probe_literal + " WHERE " + quoted + " IS NOT NULL AND " + quoted +
                               " NOT LIKE '{%' AND " + quoted + " NOT LIKE '[%'");
      if (done) ++probed_columns;
    }
  }
  for (const RowMap& row : *triggers) exec(*row_string(row, "sql"));
  EXPECT_GT(probed_columns, 100);
  EXPECT_GT(probed_records, 0);

  std::vector<std::pair<std::string, std::vector<std::string>>> readers = {{"no role", {}}};
  for (const core::BuiltinRole& role : core::builtin_roles()) {
    readers.emplace_back(std::string(role.name),
                         std::vector<std::string>(role.grants.begin(), role.grants.end()));
  }
  std::size_t replies_read = 0;
  for (const auto& [label, grants] : readers) {
    const core::Actor reader = test_support::actor_via(core::ActorVia::assistant(), grants);
    share_names(reader, false);
    for (const auto& [read, reply] : every_reply(reader)) {
      ++replies_read;
      for (const std::string& part : probe_parts_held(reply)) {
        std::string lower = reply;
        for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        const std::size_t at = lower.find(part == "the name" ? "imani" : part);
        const std::size_t from = at == std::string::npos || at < 160 ? 0 : at - 160;
        ADD_FAILURE() << label << " " << read << " holds " << part << ": "
                      << reply.substr(from, 320);
      }
    }
  }
  EXPECT_GT(replies_read, 500U);
  std::cout << "probed " << probed_columns << " columns and " << probed_records
            << " stored records; read " << replies_read << " replies\n";
}

// Every kind the catalogue reads is declared, found from the catalogue: a kind
// it adds undeclared keeps no member in the assistant's reply, and fails here.
TEST_F(AssistantRecordClassesTest, NoKindIsLeftToTheKeyLists) {
  std::vector<std::string_view> left;
  for (const AiEntityRow& row : ai_entities()) {
    if (!find_record_members(declared_record_members(), row.kind) &&
        std::ranges::find(left, row.kind) == left.end()) {
      left.push_back(row.kind);
    }
  }
  EXPECT_EQ(left, std::vector<std::string_view>{});
}

// The string values of a raw reply's members that the reader may not be
// shown: a member of a class its grants do not read, one never shown, and a
// name while names are not shared, walked as the kind's declaration nests
// them. Values shorter than eight letters ("bank", "01") stand for no one.
void withheld_values(const BooksContext& books, const Json& value,
                     std::span<const RecordMember> members, bool names_shared, bool withheld,
                     std::vector<std::string>& out) {
  if (value.is_array()) {
    for (const Json& item : value) {
      withheld_values(books, item, members, names_shared, withheld, out);
    }
    return;
  }
  if (value.is_string() && withheld && value.get_ref<const std::string&>().size() >= 8) {
    out.push_back(value);
  }
  if (!value.is_object()) return;
  for (const auto& [key, member_value] : value.items()) {
    const auto member = std::ranges::find(members, key, &RecordMember::key);
    const bool hidden = withheld || member == members.end() ||
                        !caller_reads_classes(books, FieldClasses(member->field_class)) ||
                        member->shown == MemberShown::Never ||
                        (member->shown == MemberShown::Name && !names_shared);
    const auto nested =
        member != members.end() && !member->nested.empty() ? member->nested : members;
    withheld_values(books, member_value, nested, names_shared, hidden, out);
  }
}

// Every member of a pay run and of a payslip, read by every read of them the
// catalogue offers, as every built-in role, with names shared or not: a role
// that reads pay reads the run and the payslip, and no value of a member its
// reader may not be shown, the run's own and those of the employee its line
// froze.
TEST_F(AssistantRecordClassesTest, EveryMemberOfAPayRunAndAPayslipReadsAsItsClassAllows) {
  const std::string line = rows_text("SELECT id FROM payroll_lines");
  const std::vector<Json> run_arg = {Json(run)};
  const std::vector<Json> payslip_args = {Json(run), Json("emp-baraka")};
  const Json raw_run = ok("payrollRun", run_arg);
  const Json raw_payslip = ok("payrollPayslip", payslip_args);
  const auto run_members = *find_record_members(declared_record_members(), "payroll_run");
  const auto payslip_members = *find_record_members(declared_record_members(), "payslip");
  const struct {
    std::string_view label;
    std::string_view method;
    std::vector<Json> args;
    const Json& raw;
    std::span<const RecordMember> members;
  } reads[] = {
      {"payrollRun", "payrollRun", run_arg, raw_run, run_members},
      {"payrollRuns", "payrollRuns", {}, raw_run, run_members},
      {"aiGet payroll_run",
       "aiGet",
       {Json{{"kind", "payroll_run"}, {"id", run}}},
       raw_run,
       run_members},
      // The run is paid after the book's today, which a list reads up to unless told.
      {"aiFind payroll_runs",
       "aiFind",
       {Json{{"entity", "payroll_runs"},
             {"fields", "detailed"},
             {"period", Json{{"to", "2026-12-31"}}}}},
       raw_run,
       run_members},
      {"payrollPayslip", "payrollPayslip", payslip_args, raw_payslip, payslip_members},
      {"aiGet payslip",
       "aiGet",
       {Json{{"kind", "payslip"}, {"id", line}}},
       raw_payslip,
       payslip_members},
      {"aiFind payslips",
       "aiFind",
       {Json{{"entity", "payslips"}, {"fields", "detailed"}}},
       raw_payslip,
       payslip_members},
  };
  int answered = 0;
  for (const core::BuiltinRole& role : core::builtin_roles()) {
    const core::Actor reader = test_support::actor_via(core::ActorVia::assistant(),
                                                       {role.grants.begin(), role.grants.end()});
    const bool reads_pay = std::ranges::find(role.grants, kPayrollViewGrant) != role.grants.end();
    for (const bool shared : {false, true}) {
      share_names(reader, shared);
      for (const auto& read : reads) {
        ctx->session_actor = reader;
        std::vector<std::string> withheld;
        withheld_values(*ctx, read.raw, read.members, shared, false, withheld);
        const auto reply = dispatch(*ctx, read.method, read.args);
        ctx->session_actor.reset();
        const std::string where = std::string(role.name) + (shared ? " sharing names" : "") + ": " +
                                  std::string(read.label);
        if (!reads_pay) {
          EXPECT_FALSE(reply) << where << " reads pay without the grant";
          continue;
        }
        ASSERT_TRUE(reply) << where << ": " << reply.error().message;
        ++answered;
        const std::string text = reply->dump();
        EXPECT_NE(text.find("64,159.15"), std::string::npos) << where << " reads the net pay";
        EXPECT_FALSE(withheld.empty()) << where;
        for (const std::string& value : withheld) {
          EXPECT_EQ(text.find(value), std::string::npos) << where << " shows " << value;
        }
      }
    }
  }
  EXPECT_GT(answered, 0) << "some role reads pay";
}

// Every report the catalogue offers is declared where it is built, found from
// the catalogue: a report it adds undeclared hands nothing on, and fails here.
TEST_F(AssistantRecordClassesTest, NoReportIsLeftToTheKeyLists) {
  std::vector<std::string_view> left;
  for (const AiReadRow& row : ai_reports()) {
    if (!find_record_kind(declared_record_members(), ai_report_kind(row.method))) {
      left.push_back(row.method);
    }
  }
  EXPECT_EQ(left, std::vector<std::string_view>{});
}

// The outermost objects of a report's reply, its rows or the report itself, as
// the projection walks them, with the members the report does not declare.
void report_undeclared(const Json& value, std::span<const RecordMember> members,
                       std::vector<std::string>& out) {
  if (value.is_object()) {
    undeclared_members(value, members, "", out);
  } else if (value.is_array()) {
    for (const Json& item : value) report_undeclared(item, members, out);
  }
}

class AssistantReportClassesTest : public AssistantRecordClassesTest {
 public:
  void SetUp() override {
    AssistantRecordClassesTest::SetUp();
    // A lock change whose reason names the supplier, for the lock history.
    ok("setLockDate", {Json("2025-12-31"), Json("Closed after Amani Hardware Ltd paid")});
    // A customer's sale and the supplier's bill posted to their balances, for
    // the balances, the ageing and the supplier's statement.
    exec(
        "INSERT INTO accounts(id,code,name,type,role) VALUES('acc-ar','1100','Receivables',"
        "'asset','receivables'),('acc-ap','2000','Payables','liability','payables'),"
        "('acc-sales','4000','Sales','income',NULL)");
    exec(
        "INSERT INTO contacts(id,kind,name,tax_id,phone,email) VALUES('c-kamau','customer',"
        "'Kamau Traders','A066612345Z','0755111222','kamau.traders@mail.example')");
    // The pay run recorded, for what payroll owes to its payees' accounts.
    exec(
        "INSERT INTO accounts(id,code,name,type,role) VALUES('acc-paye','2100','PAYE','liability',"
        "'payePayable'),('acc-nssf','2110','NSSF','liability','nssfPayable'),('acc-shif','2120',"
        "'SHIF','liability','shifPayable'),('acc-ahl','2130','Housing levy','liability',"
        "'housingLevyPayable'),('acc-nita','2140','NITA','liability','nitaPayable'),('acc-vol',"
        "'2150','Voluntary','liability','voluntaryDeductionsPayable'),('acc-net','2160','Net pay',"
        "'liability','netSalariesPayable')");
    post(run);
    // Posted without the approval the fixture's journal policy asks for.
    exec("UPDATE approval_policies SET active=0 WHERE doc_kind='journal'");
    ok("postEntry",
       {Json{{"date", "2026-02-10"},
             {"memo", "Goods for Kamau Traders"},
             {"source", "manual"},
             {"lines",
              {{{"accountId", "acc-ar"}, {"amount", 50'000}, {"contactId", "c-kamau"}},
               {{"accountId", "acc-sales"}, {"amount", -50'000}},
               {{"accountId", account("6100")}, {"amount", 30'000}},
               {{"accountId", "acc-ap"}, {"amount", -30'000}, {"contactId", "c-amani"}}}}}});
    // A certificate of tax withheld from the supplier's bill, for the
    // withholding report.
    exec(
        "INSERT INTO withholding_certificates(id,contact_id,supplier_pin,supplier_name,date,code,"
        "kind,taxable,amount,rate_bps,entry_id,bill_id,invoice_id,certificate_number,note,"
        "payment_reference) VALUES('wc-2','c-amani','P051299999X','Amani Hardware Ltd',"
        "'2026-02-10','W1','income',30000,900,300,'" +
        rows_text("SELECT id FROM entries WHERE memo='Goods for Kamau Traders'") +
        "','bill-1',NULL,'CERT-2','Withheld from Amani Hardware Ltd','PAYREF-2')");
  }

  // What a report needs beside its period: the obligation of a tax working, the
  // supplier of a statement, the budget version read against the ledger.
  Json query_extras(std::string_view report) {
    if (report == "tax_working") return Json{{"obligation", "vat"}};
    if (report == "supplier_statement") return Json{{"referenceId", "c-amani"}};
    if (report == "budget") return Json{{"referenceId", rows_text("SELECT id FROM budgets")}};
    return Json::object();
  }

  // The report over the fixture's year, over the pay run's month for a report
  // of one month, or, for one that reads no period (the lock history), as it
  // stands.
  Json query(const AiReadRow& row) {
    for (const std::string_view period : {R"({"from":"2026-01-01","to":"2026-12-31"})",
                                          R"({"from":"2026-03-01","to":"2026-03-31"})"}) {
      Json dated = query_extras(row.key);
      dated["kind"] = row.key;
      dated["period"] = core::parse_json(period);
      if (ai_report(*ctx, assistant_read_calls(), *parse_report_query(dated))) return dated;
    }
    Json undated = query_extras(row.key);
    undated["kind"] = row.key;
    return undated;
  }

  // The report method's own reply, before the projection, as the owner reads it.
  core::Result<Json> raw_report(const AiReadRow& row) {
    const ReportQuery parsed = *parse_report_query(query(row));
    if (row.method == "aiReceivables") {
      return ai_receivables(*ctx, assistant_read_calls(), "2026-12-31", parsed.filter);
    }
    std::optional<Json> raw;
    AiReadCalls calls = assistant_read_calls();
    const AiEngineCall call = calls.call;
    calls.call = [&](BooksContext& books, std::string_view method,
                     std::span<const Json> args) -> core::Result<Json> {
      core::Result<Json> reply = call(books, method, args);
      if (reply && method == row.method) raw = *reply;
      return reply;
    };
    const auto reply = ai_report(*ctx, calls, parsed);
    if (!reply) return std::unexpected(reply.error());
    if (!raw) return std::unexpected(core::storage_error());
    return *raw;
  }
};

// Every report the catalogue offers (found from the catalogue), read by the
// owner before the projection: it reads rows in this book, and each of its
// outermost objects holds only declared members.
TEST_F(AssistantReportClassesTest, EveryMemberOfADeclaredReportHasADeclaredClass) {
  for (const AiReadRow& row : ai_reports()) {
    const auto raw = raw_report(row);
    ASSERT_TRUE(raw) << row.method << ": " << raw.error().message;
    EXPECT_FALSE(raw->empty()) << row.method << " reads nothing in this book";
    const RecordMembers* kind =
        find_record_kind(declared_record_members(), ai_report_kind(row.method));
    ASSERT_NE(kind, nullptr) << row.method;
    std::vector<std::string> found;
    report_undeclared(*raw, kind->members, found);
    for (const std::string& key : found) ADD_FAILURE() << row.method << " " << key;
  }
}

// Every report as every built-in role's assistant reads it, with names shared
// or not: no probe of a hidden class, and no value of a member the reader may
// not be shown.
TEST_F(AssistantReportClassesTest, NoReportHandsAMemberOfAClassTheAssistantMayNotRead) {
  struct Read {
    const AiReadRow* row;
    Json raw;
    std::vector<Json> args;
  };
  std::vector<Read> reads;
  for (const AiReadRow& row : ai_reports()) {
    const auto raw = raw_report(row);
    ASSERT_TRUE(raw) << row.method << ": " << raw.error().message;
    reads.push_back({&row, *raw, {query(row)}});
  }
  std::vector<std::string_view> answered;
  for (const core::BuiltinRole& role : core::builtin_roles()) {
    const core::Actor reader = test_support::actor_via(core::ActorVia::assistant(),
                                                       {role.grants.begin(), role.grants.end()});
    for (const bool shared : {false, true}) {
      share_names(reader, shared);
      for (const auto& [row, raw, args] : reads) {
        ctx->session_actor = reader;
        std::vector<std::string> withheld;
        const RecordMembers* kind =
            find_record_kind(declared_record_members(), ai_report_kind(row->method));
        if (kind != nullptr) withheld_values(*ctx, raw, kind->members, shared, false, withheld);
        const auto reply = dispatch(*ctx, "aiReport", args);
        ctx->session_actor.reset();
        if (!reply) continue;
        if (std::ranges::find(answered, row->method) == answered.end()) {
          answered.push_back(row->method);
        }
        const std::string text = reply->dump();
        const std::string where = std::string(role.name) + (shared ? " sharing names" : "") + ": " +
                                  std::string(row->method);
        for (const std::span<const Probe> probes :
             {std::span<const Probe>(kEmployeeProbes), std::span<const Probe>(kContactProbes)}) {
          for (const Probe& probe : probes) {
            if (probe.name && shared) continue;
            EXPECT_EQ(text.find(probe.value), std::string::npos) << where << " shows " << probe.key;
          }
        }
        for (const std::string& value : withheld) {
          EXPECT_EQ(text.find(value), std::string::npos) << where << " shows " << value;
        }
      }
    }
  }
  EXPECT_EQ(answered.size(), ai_reports().size()) << "each report answers some role";
}

}  // namespace
}  // namespace tavoro::db
