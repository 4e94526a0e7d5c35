// The payment step: M-PESA is one tap beside cash, and a split still mixes tenders.
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@/kit/test/setup";
import { fieldMoney, makeMoney } from "@/kit";
import type { Account } from "@/books/record/categories";
import { PaymentDialog } from "./payment-dialog";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

const codec = fieldMoney("KES", "en-KE");
const money = { format: makeMoney("KES", "en-KE"), parse: (text: string) => codec.parse(text), input: (minor: number) => codec.format(minor) };
const ACCOUNTS: Account[] = [
  { id: "drawer", code: "1000", name: "Cash drawer", type: "asset", role: "cash" },
  { id: "old-mpesa", code: "1010", name: "Old till", type: "asset", role: "mobileMoney", archived: true },
  { id: "mpesa", code: "1020", name: "M-PESA Till", type: "asset", role: "mobileMoney" },
];

function mount(accounts = ACCOUNTS) {
  const onPay = vi.fn(async () => {});
  render(<PaymentDialog total={64_050} drawerAccountId="drawer" accounts={accounts} money={money} onPay={onPay} onClose={() => {}} />);
  return onPay;
}

describe("the till's payment step", () => {
  it("takes the whole sale by M-PESA in one tap, into the M-PESA account with its code", async () => {
    const user = userEvent.setup();
    const onPay = mount();
    expect(screen.getByRole("radio", { name: "Cash" })).toHaveAttribute("aria-checked", "true");
    await user.click(screen.getByRole("radio", { name: "M-PESA" }));
    expect(screen.getByLabelText("M-PESA amount")).toHaveValue("640.50");
    expect(screen.queryByLabelText("Cash amount")).toBeNull();
    expect(screen.getByLabelText("M-PESA code")).toHaveFocus();
    await user.keyboard("QJK7X2L9PA{Enter}");
    expect(onPay).toHaveBeenCalledWith([{ kind: "mpesa", accountId: "mpesa", amount: 64_050, reference: "QJK7X2L9PA" }]);
  });

  it("splits an M-PESA payment with cash for the rest", async () => {
    const user = userEvent.setup();
    const onPay = mount();
    await user.click(screen.getByRole("radio", { name: "M-PESA" }));
    await user.clear(screen.getByLabelText("M-PESA amount"));
    await user.type(screen.getByLabelText("M-PESA amount"), "500");
    await user.type(screen.getByLabelText("M-PESA code"), "QJK7X2L9PA");
    await user.click(screen.getByRole("button", { name: "Split payment" }));
    expect(screen.queryByRole("radiogroup", { name: "Pay with" })).toBeNull();
    expect(screen.getByLabelText("Cash amount")).toHaveValue("140.50");
    await user.click(screen.getByRole("button", { name: "Complete sale" }));
    expect(onPay).toHaveBeenCalledWith([
      { kind: "mpesa", accountId: "mpesa", amount: 50_000, reference: "QJK7X2L9PA" },
      { kind: "cash", accountId: "drawer", amount: 14_050, reference: "" },
    ]);
  });

  it("offers no M-PESA tap without a live M-PESA account", () => {
    mount(ACCOUNTS.filter((account) => account.id !== "mpesa"));
    expect(screen.queryByRole("radiogroup", { name: "Pay with" })).toBeNull();
    expect(screen.getByLabelText("Cash amount")).toHaveValue("640.50");
  });
});
