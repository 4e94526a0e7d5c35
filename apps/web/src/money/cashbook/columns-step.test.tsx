// The columns a person chose, whose balance ran against them on every row, are
// asked about with the guess's own question: offered as chosen first, or the way the
// balance runs, and the answer goes on as answered so it is not asked again.
import { fireEvent, render, screen } from "@testing-library/react";
import type { CashBookMapping } from "@/wasm/importers";
import { ColumnsStep } from "./columns-step";
import { sidesTurned } from "./sheet-mapping";
import { CONTINUE, SIDES_AGAINST_BALANCE, SIDES_AS_CHOSEN, SIDES_BALANCE_WAY, SIDES_UNTOLD } from "./texts";

const rows = [
  ["Date", "Particulars", "Debit", "Credit", "Balance"],
  ["02/03/2025", "Cash sales", "500.00", "", "1500.00"],
  ["03/03/2025", "Rent", "", "200.00", "1300.00"],
];
const chosen: CashBookMapping = { headerRow: 0, date: 0, description: 1, moneyIn: 3, moneyOut: 2, balance: 4 };

function draw(start: CashBookMapping, balanceWay?: CashBookMapping) {
  const onMapping = vi.fn();
  render(<ColumnsStep rows={rows} start={start} balanceWay={balanceWay} headerRow={0} error={undefined} busy={false} onMapping={onMapping} onBack={() => undefined} />);
  return onMapping;
}

describe("the columns step's question of the sides", () => {
  it("offers the chosen columns first and goes on with the balance's way when that is picked", () => {
    const onMapping = draw({ ...chosen, sidesUntold: true }, sidesTurned(chosen));
    expect(screen.getByTestId("sides-question").textContent).toBe(SIDES_AGAINST_BALANCE);
    expect(screen.getByRole("radio", { name: SIDES_AS_CHOSEN })).toHaveProperty("checked", true);
    fireEvent.click(screen.getByRole("radio", { name: SIDES_BALANCE_WAY }));
    fireEvent.click(screen.getByRole("button", { name: CONTINUE }));
    expect(onMapping).toHaveBeenCalledWith({ headerRow: 0, date: 0, description: 1, moneyIn: 2, moneyOut: 3, balance: 4 }, true);
  });

  it("goes on with the columns as chosen, answered", () => {
    const onMapping = draw({ ...chosen, sidesUntold: true }, sidesTurned(chosen));
    fireEvent.click(screen.getByRole("button", { name: CONTINUE }));
    expect(onMapping).toHaveBeenCalledWith({ headerRow: 0, date: 0, description: 1, moneyIn: 3, moneyOut: 2, balance: 4 }, true);
  });

  it("asks the guess's question without the choice, and nothing unasked", () => {
    draw({ ...chosen, sidesUntold: true });
    expect(screen.getByTestId("sides-question").textContent).toBe(SIDES_UNTOLD);
    expect(screen.queryByRole("radiogroup")).toBeNull();
    const onMapping = vi.fn();
    render(<ColumnsStep rows={rows} start={chosen} headerRow={0} error={undefined} busy={false} onMapping={onMapping} onBack={() => undefined} />);
    expect(screen.getAllByTestId("sides-question")).toHaveLength(1);
    fireEvent.click(screen.getAllByRole("button", { name: CONTINUE })[1]!);
    expect(onMapping).toHaveBeenCalledWith(chosen, false);
  });
});

describe("the chosen sides turned", () => {
  it.each([
    ["money columns swap", chosen, { ...chosen, moneyIn: 2, moneyOut: 3 }],
    ["Dr read the bank's way", { headerRow: 0, date: 0, description: 1, amount: 2, marker: 3, direction: "signed" }, { headerRow: 0, date: 0, description: 1, amount: 2, marker: 3, direction: "signed", markerDrOut: true }],
    ["Dr read the book's way", { headerRow: 0, date: 0, description: 1, amount: 2, marker: 3, markerDrOut: true, sidesUntold: true }, { headerRow: 0, date: 0, description: 1, amount: 2, marker: 3 }],
  ] as [string, CashBookMapping, CashBookMapping][])("%s", (_name, mapping, turned) => {
    expect(sidesTurned(mapping)).toEqual(turned);
  });
});
