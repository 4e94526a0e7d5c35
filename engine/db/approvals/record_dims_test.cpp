// The one change of a row's dimensions outside its document's write: which
// tables it reaches, the kind of each id, and what it leaves of the row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/approvals/document_dims.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

// Calls set_record_dims on seeded rows of several tables and reads each row back to see what the
// call left there. SetUp seeds dimensions of all three kinds and one row in each table that a case
// reads, and dims_of turns a row's three ids into one short text for comparing. The test walks a
// single list of cases over one database, so a change made by one case is still there for the
// next. Each case checks both the refusal text and the stored ids.
class RecordDimsTest : public test_support::DispatchTest {
 public:
  // Rows go in after the rows they name: dimensions before the employee, the contact before its
  // recurring invoice, and the run and the employee before the pay line.
  void SetUp() override {
    DispatchTest::SetUp();
    // There is an id of each kind, so a case can offer a real id in the wrong place. Mombasa is
    // archived to show that this does not bar a branch.
    exec(R"(INSERT INTO dimensions(id,kind,code,name,archived) VALUES
            ('nbo','branch','NBO','Nairobi',0),('msa','branch','MSA','Mombasa',1),
            ('ops','department','OPS','Operations',0),('roof','project','ROOF','New roof',0))");
    // The employee starts out as "nbo - roof", which is what the refused cases at the head of the
    // list expect to find untouched.
    exec(R"(INSERT INTO employees(id,data_json,created_at,updated_at,branch_id,project_id)
            VALUES('emp-1','{}','2024-01-01T00:00:00Z','2024-01-01T00:00:00Z','nbo','roof'))");
    exec("INSERT INTO contacts(id,kind,name) VALUES('c-1','customer','Example Traders')");
    exec(R"(INSERT INTO recurring_invoices(id,name,contact_id,lines_json,frequency,start_date,
            created_at,updated_at) VALUES('rec-1','Rent','c-1','[]','monthly','2024-01-01',
            '2024-01-01T00:00:00Z','2024-01-01T00:00:00Z'))");
    exec(R"(INSERT INTO payroll_runs(id,period,frequency,pay_date,kind,status,totals_json,
            settings_json,business_name,created_at,period_start,period_end) VALUES('run-1',
            '2024-03','monthly','2024-03-28','regular','draft','{}','{}','Duka',
            '2024-03-01T00:00:00Z','2024-03-01','2024-03-31'))");
    exec(R"(INSERT INTO payroll_lines(id,run_id,employee_id,data_json)
            VALUES('line-1','run-1','emp-1','{}'))");
    exec(R"(INSERT INTO exits(id,employee_id,reason,last_day,notice_days,notice_mode,
            procedure_json,status,created_by,created_at,updated_at) VALUES('exit-1','emp-1',
            'resignation','2024-03-31',30,'worked','{}','draft','owner',
            '2024-03-01T00:00:00Z','2024-03-01T00:00:00Z'))");
  }

  // In SQL, joining text with NULL gives NULL, so without coalesce one absent id would lose the
  // other two. Branch nbo and project roof with no department read "nbo - roof". The table's name
  // is joined into the text because a name can't be a bound parameter; the id is bound.
  std::string dims_of(std::string_view table, std::string_view id) {
    return rows_text(
        "SELECT coalesce(branch_id,'-')||' '||coalesce(department_id,'-')||' '||"
        "coalesce(project_id,'-') AS d FROM " +
            std::string(table) + " WHERE id=?",
        {std::string(id)});
  }
};

TEST_F(RecordDimsTest, OnlyTheRowsKeptApartChangeAndOnlyToDimensionsOfTheirKind) {
  // The row called on and the row looked at are named apart, so a call that reaches no row can
  // still be checked against one that exists.
  struct Case {
    const char* name;
    std::string table;
    std::string id;
    core::Dims dims;
    std::string refusal;  // none: the change is made
    std::string seen_table;
    std::string seen_id;
    std::string seen_after;  // that row's dimensions after the call
  };
  const std::string fixed =
      "INVALID_INPUT: This document's branch, department and project can't be changed";
  const std::string choose =
      "INVALID_INPUT: Choose each branch, department and project from its own list";
  // Order matters here. The archived branch case moves emp-1 to "msa ops -" and the next one
  // clears it; "- ops -" for line-9 is what the pay line case left on line-1; and the last case
  // expects the exit as the case before it set it.
  const std::vector<Case> cases = {
      {"an invoice's are its own document's",
       "invoices",
       "emp-1",
       {"nbo", {}, {}},
       fixed,
       "employees",
       "emp-1",
       "nbo - roof"},
      {"a project given as the department",
       "employees",
       "emp-1",
       {"nbo", "roof", {}},
       choose,
       "employees",
       "emp-1",
       "nbo - roof"},
      {"an id of no dimension",
       "employees",
       "emp-1",
       {{}, {}, "nowhere"},
       choose,
       "employees",
       "emp-1",
       "nbo - roof"},
      {"an archived branch passes",
       "employees",
       "emp-1",
       {"msa", "ops", {}},
       "",
       "employees",
       "emp-1",
       "msa ops -"},
      {"all three absent clear the row",
       "employees",
       "emp-1",
       {},
       "",
       "employees",
       "emp-1",
       "- - -"},
      {"a repeating invoice",
       "recurring_invoices",
       "rec-1",
       {"nbo", "ops", "roof"},
       "",
       "recurring_invoices",
       "rec-1",
       "nbo ops roof"},
      {"a pay line",
       "payroll_lines",
       "line-1",
       {{}, "ops", {}},
       "",
       "payroll_lines",
       "line-1",
       "- ops -"},
      {"an id of no row changes nothing",
       "payroll_lines",
       "line-9",
       {"nbo", "ops", "roof"},
       "",
       "payroll_lines",
       "line-1",
       "- ops -"},
      {"an exit", "exits", "exit-1", {"nbo", {}, "roof"}, "", "exits", "exit-1", "nbo - roof"},
      {"an exit to a department as branch",
       "exits",
       "exit-1",
       {"ops", {}, {}},
       choose,
       "exits",
       "exit-1",
       "nbo - roof"},
  };
  for (const Case& c : cases) {
    const core::Status set = set_record_dims(books(), c.table, c.id, c.dims);
    // A call that succeeds gives the empty text, so an empty refusal in the case means that the
    // change must be accepted.
    EXPECT_EQ(set ? std::string() : set.error().code + ": " + set.error().message, c.refusal)
        << c.name;
    // Checked after a refusal too, so a call that wrote one id before refusing another would fail
    // here.
    EXPECT_EQ(dims_of(c.seen_table, c.seen_id), c.seen_after) << c.name;
  }
}

}  // namespace
}  // namespace tavoro::db
