// Costs of the payroll line calculation: one employee's Kenyan result (goal:
// under 20 µs) and a month's lines for 5,000 employees, each calculated,
// written as the stored line text and added into the run's totals (goal: under
// one second). The employees carry what a payslip usually holds: house and
// transport allowances, a pension, a SACCO deduction and a loan repayment.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/payroll/payroll.hpp"

namespace tavoro::db {
namespace {

// Builds made-up employees with matching pay inputs, then times the line calculation on them in
// memory, with no book opened. Both benchmarks prepare people, inputs and the June 2026 context
// before their loops, so only the calculation and what follows it is on the clock. The month
// benchmark keeps its lines until the end of each pass, because the totals are summed from the
// whole list.
constexpr int kEmployees = 5'000;

PayItemDefinition definition(std::string id, PayItemKind kind, PayItemTreatment treatment,
                             bool taxable) {
  PayItemDefinition out;
  // The id is copied here and moved into the name on the next line; swapping the two would leave
  // the id reading a moved-from string.
  out.id = id;
  out.name = std::move(id);
  out.kind = kind;
  out.treatment = treatment;
  out.taxable = taxable;
  // Pensionable follows the taxable flag, so the two allowances count as both and the three
  // deductions as neither.
  out.pensionable = taxable;
  return out;
}

PayrollItem item(const PayItemDefinition& definition, core::Amount rate) {
  return PayrollItem{.definition = definition, .rate = rate, .units_milli = 1000};
}

// Basic pay from 15,000 to about 515,000 shillings across the employees.
Employee employee(int index) {
  Employee out;
  out.id = "e-" + std::to_string(index);
  out.data.name = "Employee " + std::to_string(index);
  out.data.kra_pin = "A123456789B";
  out.data.nssf_number = "N";
  out.data.sha_number = "S";
  out.data.start_date = "2024-01-01";
  out.data.payment_method = BankPayment{
      .bank = "01", .branch = "001", .account = "0123456789", .account_name = std::nullopt};
  // Amounts are in cents: index 3,000 gives 1,500,000 + 30,000,000 = 31,500,000, or 315,000
  // shillings. The cast widens the index before the multiplication.
  out.data.basic_pay = 1'500'000 + static_cast<core::Amount>(index) * 10'000;
  return out;
}

PayrollLineInput input_of(const Employee& person) {
  using K = PayItemKind;
  using T = PayItemTreatment;
  // The five definitions are built once, on the first call, and reused for every employee.
  static const PayItemDefinition house = definition("house", K::Earning, T::Ordinary, true);
  static const PayItemDefinition transport = definition("transport", K::Earning, T::Ordinary, true);
  static const PayItemDefinition pension = definition("pension", K::Deduction, T::Pension, false);
  static const PayItemDefinition sacco = definition("sacco", K::Deduction, T::Sacco, false);
  static const PayItemDefinition loan = definition("loan", K::Deduction, T::Loan, false);
  PayrollLineInput input;
  input.basic_pay = person.data.basic_pay;
  // House is a fifth of basic pay and pension a twentieth; the rest are flat. Basic pay of
  // 31,500,000 gives 6,300,000 and 1,575,000, with no remainder in either division.
  input.items = {item(house, person.data.basic_pay / 5), item(transport, 500'000),
                 item(pension, person.data.basic_pay / 20), item(sacco, 200'000),
                 item(loan, 300'000)};
  return input;
}

PayrollLineContext june() {
  PayrollLineContext context;
  context.period_start = "2026-06-01";
  context.period_end = "2026-06-30";
  return context;
}

void BM_PayrollLineOneEmployee(benchmark::State& state) {
  const Employee person = employee(3'000);
  const PayrollLineInput input = input_of(person);
  const PayrollLineContext context = june();
  for (auto _ : state) {
    auto line = compute_payroll_line("l-1", "r-1", person, input, context);
    if (!line) std::abort();
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(BM_PayrollLineOneEmployee)->Unit(benchmark::kMicrosecond);

void BM_PayrollMonthLines(benchmark::State& state) {
  std::vector<Employee> people;
  std::vector<PayrollLineInput> inputs;
  for (int i = 0; i < kEmployees; ++i) {
    people.push_back(employee(i));
    // Inputs are added in step with people, so one index finds both in the timed loop.
    inputs.push_back(input_of(people.back()));
  }
  const PayrollLineContext context = june();
  for (auto _ : state) {
    std::vector<PayrollLine> lines;
    lines.reserve(kEmployees);
    std::size_t stored_bytes = 0;
    for (int i = 0; i < kEmployees; ++i) {
      auto line =
          compute_payroll_line("l-" + std::to_string(i), "r-1", people[static_cast<std::size_t>(i)],
                               inputs[static_cast<std::size_t>(i)], context);
      if (!line) std::abort();
      // The text must be made before the line is moved into the list below. Adding up its size
      // gives the serialising a result that is used.
      stored_bytes += serialize_payroll_line(*line).dump().size();
      lines.push_back(std::move(*line));
    }
    auto totals = sum_payroll_totals(lines);
    if (!totals) std::abort();
    benchmark::DoNotOptimize(totals);
    benchmark::DoNotOptimize(stored_bytes);
  }
  state.counters["employees"] = kEmployees;
}
BENCHMARK(BM_PayrollMonthLines)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
