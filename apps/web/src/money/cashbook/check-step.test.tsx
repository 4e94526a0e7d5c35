// The money account of the check steps stands once the accounts answer, even when
// the step drew before they did: the import is never held back for a choice the
// screen already makes.
import { render, screen } from "@testing-library/react";
import type { Account } from "@/books";
import { CheckStep } from "./check-step";
import { MonthlyCheckStep } from "./monthly-steps";

const cash = { id: "a-cash", code: "1000", name: "Cash", type: "asset", role: "cash" } as unknown as Account;
const common = { busy: false, money: (minor: number) => String(minor / 100), onBack: () => undefined };

const steps = [
  {
    name: "the cash book's check",
    draw: (accounts: readonly Account[]) => (
      <CheckStep
        {...common}
        day={(date: string) => date}
        count={2}
        range={null}
        tabs={["Jan"]}
        totals={{ moneyIn: 100, moneyOut: 0 }}
        accounts={accounts}
        accountLabel="Money account"
        startPlan={{ kind: "inside" }}
        start={null}
        otherLayout={[]}
        skipped={[]}
        skippedCount={0}
        onImport={() => undefined}
      />
    ),
  },
  {
    name: "the monthly summary's check",
    draw: (accounts: readonly Account[]) => <MonthlyCheckStep {...common} months={3} totals={{ moneyIn: 100, moneyOut: 0 }} startNote={null} accounts={accounts} onImport={() => undefined} />,
  },
];

describe.each(steps)("$name", ({ draw }) => {
  it("takes the first account once the accounts answer after it drew", () => {
    const view = render(draw([]));
    // The step's first button imports; without an account it is drawn anew in its tooltip.
    expect(screen.getAllByRole("button")[0]).toBeDisabled();
    view.rerender(draw([cash]));
    expect(screen.getAllByRole("button")[0]).toBeEnabled();
  });
});
