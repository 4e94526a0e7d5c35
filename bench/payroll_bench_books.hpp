// What the payroll and people benchmarks share: the company their books are set
// up with, and a month's worth of employees written straight into the book (HR's
// save is not what they measure), each paid by bank with a basic pay of its own.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "bench_books.hpp"
#include "db/payroll/payroll.hpp"

namespace tavoro::db {

// A Kenyan company with a bank account and the opening balances, where the
// payroll and people benchmarks set up their books.
constexpr std::string_view kBenchCompany = R"({
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1310", "name": "Staff advances", "type": "asset", "role": "staffLoans"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"}
  ],
  "rules": []
})";

inline EmployeeInput bench_employee(int index) {
  EmployeeInput out;
  out.name = "Employee " + std::to_string(index);
  out.kra_pin = "A123456789B";
  out.identity_number = std::to_string(20'000'000 + index);
  out.nssf_number = std::to_string(100'000'000 + index);
  out.sha_number = "SHA-" + std::to_string(100'000 + index);
  out.start_date = "2024-01-01";
  out.payment_method = BankPayment{.bank = "Equity Bank",
                                   .branch = "001",
                                   .account = std::to_string(1'000'000'000LL + index),
                                   .account_name = std::nullopt};
  out.basic_pay = 1'500'000 + static_cast<core::Amount>(index) * 10'000;
  return out;
}

// Employees e-0 … e-<count - 1>, in one transaction.
inline void insert_bench_employees(BooksContext& books, int count) {
  exec_or_abort(books, "BEGIN");
  for (int i = 0; i < count; ++i) {
    const auto done =
        sql_execute(books.connection,
                    "INSERT INTO employees(id,data_json,created_at,updated_at) VALUES(?,?,?,?)",
                    {SqlValue("e-" + std::to_string(i)),
                     SqlValue(employee_input_to_json(bench_employee(i)).dump()),
                     SqlValue(std::string("2026-01-01T00:00:00Z")),
                     SqlValue(std::string("2026-01-01T00:00:00Z"))});
    if (!done) std::abort();
  }
  exec_or_abort(books, "COMMIT");
}

// The hire events of e-0 … e-<count - 1> on 1 January 2024, inside the caller's
// transaction: the history HR reads each person's state from.
inline void insert_bench_hire_events(BooksContext& books, int count) {
  for (int i = 0; i < count; ++i) {
    const auto done = sql_execute(
        books.connection,
        "INSERT INTO employee_events(id,employee_id,kind,effective_date,data_json,actor_id,"
        "actor_name,created_at) VALUES(?,?,'hire','2024-01-01',?,'owner','Owner',"
        "'2026-01-01T00:00:00Z')",
        {SqlValue("ev-" + std::to_string(i)), SqlValue("e-" + std::to_string(i)),
         SqlValue(
             core::Json{{"jobTitle", "Shop assistant"}, {"basicPay", bench_employee(i).basic_pay}}
                 .dump())});
    if (!done) std::abort();
  }
}

// Times `timed` once an iteration, each on a fresh book from `fresh` (the
// previous one closed first) with what `untimed` makes in it: neither the copy
// nor that preparation is timed, so every iteration sees the same history.
template <class Fresh, class Untimed, class Timed>
void time_on_fresh_books(benchmark::State& state, const Fresh& fresh, const Untimed& untimed,
                         const Timed& timed) {
  std::optional<BooksContext> books;
  for (auto _ : state) {
    state.PauseTiming();
    books.reset();
    books.emplace(fresh());
    auto made = untimed(*books);
    state.ResumeTiming();
    timed(*books, made);
  }
}

}  // namespace tavoro::db
