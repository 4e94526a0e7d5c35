// A small book for the report tests: a chart with the money, receivable and
// payable roles, two branches and a department, entries posted through the
// entry writer with lines written as short calls.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/books/testing/journal_fixture.hpp"

namespace tavoro::db::test_support {

struct Line {
  std::string_view account;
  core::Amount amount = 0;
  std::string_view branch = {};
  std::string_view contact = {};
  std::string_view memo = {};
};

class ReportsTest : public JournalTest {
 public:
  void SetUp() override {
    JournalTest::SetUp();  // cash 1000, sales 4000, rent 6000, old 1500 (archived)
    exec("UPDATE accounts SET role='cash' WHERE id='cash'");
    add_role_account("bank", "1100", "asset", "bank");
    add_role_account("ar", "1200", "asset", "receivables");
    add_role_account("ap", "2000", "liability", "payables");
    add_account("capital", "3000", "equity");
    add_dimension("east", "branch");
    add_dimension("west", "branch");
    add_dimension("ops", "department");
  }

  void add_role_account(std::string_view id, std::string_view code, std::string_view type,
                        std::string_view role) {
    add_account(id, code, type);
    exec("UPDATE accounts SET role='" + std::string(role) + "' WHERE id='" + std::string(id) + "'");
  }

  static std::string line_json(const Line& line) {
    core::Json json{{"accountId", line.account}, {"amount", line.amount}};
    if (!line.memo.empty()) json["memo"] = line.memo;
    if (!line.contact.empty()) json["contactId"] = line.contact;
    if (!line.branch.empty()) json["dims"] = core::Json{{"branch", line.branch}};
    return json.dump();
  }

  // Posts through the entry writer, so any source may be used; answers the id.
  std::string book(std::string_view date, std::initializer_list<Line> lines,
                   std::string_view source = "manual", std::string_view source_ref = {}) {
    return book_lines(date, std::vector<Line>(lines), source, source_ref);
  }

  std::string book_lines(std::string_view date, const std::vector<Line>& lines,
                         std::string_view source = "manual", std::string_view source_ref = {}) {
    std::string text = R"({"date":")" + std::string(date) + R"(","memo":"Entry memo","source":")" +
                       std::string(source) + "\"";
    if (!source_ref.empty()) text += R"(,"sourceRef":")" + std::string(source_ref) + "\"";
    text += R"(,"lines":[)";
    const char* separator = "";
    for (const Line& line : lines) {
      text += separator + line_json(line);
      separator = ",";
    }
    const auto posted = post_entry(*ctx, draft_of(text + "]}"));
    EXPECT_TRUE(posted) << posted.error().message << " " << text;
    return posted ? posted->meta.id : std::string();
  }

  core::Json ok(const core::Result<core::Json>& reply) {
    EXPECT_TRUE(reply) << reply.error().code << " " << reply.error().message;
    return reply ? *reply : core::Json();
  }

  core::Json reply(std::string_view method, std::string_view args) {
    return ok(call(method, args));
  }

  core::EngineError refusal(std::string_view method, std::string_view args) {
    const auto reply = call(method, args);
    EXPECT_FALSE(reply) << method << " " << args;
    return reply ? core::EngineError{} : reply.error();
  }
};

// Invoices, payments and credit notes written as the sales domain keeps them,
// each with its posted entry, in tables made by hand until sales lands.
class SalesReportsTest : public ReportsTest {
 public:
  void SetUp() override {
    ReportsTest::SetUp();
    make_sales_tables();
  }

  // The sales tables with the columns the sales domain gives them.
  void make_sales_tables() {
    exec(
        "CREATE TABLE contacts(payment_terms_days INTEGER NOT NULL DEFAULT 0, id TEXT PRIMARY KEY,"
        " kind TEXT NOT NULL, name TEXT NOT NULL, tax_id TEXT, phone TEXT, email TEXT,"
        " origin TEXT NOT NULL DEFAULT 'manual', created_by TEXT NOT NULL DEFAULT 'device-owner',"
        " updated_by TEXT NOT NULL DEFAULT 'device-owner', external_ref TEXT);"
        "CREATE TABLE invoices(branch_id TEXT, department_id TEXT, project_id TEXT,"
        " id TEXT PRIMARY KEY, number TEXT NOT NULL UNIQUE,"
        " contact_id TEXT NOT NULL REFERENCES contacts(id), customer_name TEXT NOT NULL,"
        " issue_date TEXT NOT NULL, due_date TEXT NOT NULL, status TEXT NOT NULL,"
        " lines_json TEXT NOT NULL, subtotal INTEGER NOT NULL, tax INTEGER NOT NULL,"
        " total INTEGER NOT NULL, amount_paid INTEGER NOT NULL DEFAULT 0,"
        " credited INTEGER NOT NULL DEFAULT 0, entry_id TEXT REFERENCES entries(id),"
        " cogs_entry_id TEXT, void_reason TEXT, issued_at TEXT, notes TEXT, etims_json TEXT,"
        " recurring_id TEXT, recurring_date TEXT, external_ref TEXT, sales_rep_id TEXT);"
        "CREATE TABLE invoice_payments(id TEXT PRIMARY KEY,"
        " invoice_id TEXT NOT NULL REFERENCES invoices(id),"
        " entry_id TEXT NOT NULL UNIQUE REFERENCES entries(id), amount INTEGER NOT NULL,"
        " date TEXT NOT NULL, money_account_id TEXT NOT NULL, reference TEXT,"
        " reversal_entry_id TEXT, external_ref TEXT);"
        "CREATE TABLE credit_notes(branch_id TEXT, department_id TEXT, project_id TEXT,"
        " id TEXT PRIMARY KEY, number TEXT NOT NULL UNIQUE,"
        " invoice_id TEXT NOT NULL REFERENCES invoices(id), contact_id TEXT NOT NULL,"
        " date TEXT NOT NULL, reason TEXT NOT NULL, lines_json TEXT NOT NULL,"
        " subtotal INTEGER NOT NULL, tax INTEGER NOT NULL, total INTEGER NOT NULL,"
        " entry_id TEXT NOT NULL REFERENCES entries(id), created_at TEXT NOT NULL,"
        " external_ref TEXT);");
  }

  void add_contact(std::string_view id, std::string_view name) {
    exec("INSERT INTO contacts(id,kind,name) VALUES('" + std::string(id) + "','customer','" +
         std::string(name) + "')");
  }

  // The invoice "inv-<number>": its receivable lines (one line of the total
  // when none are given) against sales. Answers the entry id.
  std::string invoice(std::string_view number, std::string_view contact, std::string_view issue,
                      std::string_view due, core::Amount total,
                      std::initializer_list<Line> receivable = {}) {
    std::vector<Line> lines(receivable);
    if (lines.empty()) lines.push_back({"ar", total, {}, contact});
    lines.push_back({"sales", -total});
    const std::string entry = book_lines(issue, lines, "invoice", number);
    exec(
        "INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,status,"
        "lines_json,subtotal,tax,total,entry_id) VALUES('inv-" +
        std::string(number) + "','" + std::string(number) + "','" + std::string(contact) +
        "','Customer','" + std::string(issue) + "','" + std::string(due) + "','issued','[]'," +
        std::to_string(total) + ",0," + std::to_string(total) + ",'" + entry + "')");
    return entry;
  }

  std::string payment(std::string_view number, std::string_view contact, std::string_view date,
                      core::Amount amount) {
    const std::string entry =
        book(date, {{"bank", amount}, {"ar", -amount, {}, contact}}, "payment");
    exec(
        "INSERT INTO invoice_payments(id,invoice_id,entry_id,amount,date,money_account_id) "
        "VALUES('pay-" +
        entry + "','inv-" + std::string(number) + "','" + entry + "'," + std::to_string(amount) +
        ",'" + std::string(date) + "','bank')");
    return entry;
  }

  std::string credit_note(std::string_view number, std::string_view contact, std::string_view date,
                          core::Amount total) {
    const std::string entry = book(date, {{"sales", total}, {"ar", -total, {}, contact}});
    exec(
        "INSERT INTO credit_notes(id,number,invoice_id,contact_id,date,reason,lines_json,"
        "subtotal,tax,total,entry_id,created_at) VALUES('cn-" +
        entry + "','CN-" + entry + "','inv-" + std::string(number) + "','" + std::string(contact) +
        "','" + std::string(date) + "','Returned','[]'," + std::to_string(total) + ",0," +
        std::to_string(total) + ",'" + entry + "','2024-01-01T00:00:00.000Z')");
    return entry;
  }

  void reverse(std::string_view entry, std::string_view date) {
    const auto reversed = reverse_entry(*ctx, entry, std::string(date));
    ASSERT_TRUE(reversed) << reversed.error().message;
  }
};

}  // namespace tavoro::db::test_support
