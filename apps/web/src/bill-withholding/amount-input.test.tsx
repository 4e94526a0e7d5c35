// The money input screens lay out by hand: a refusal that stands at it, its own or the
// form's, is shown beneath it and named as its description beside the field's own.
import { render } from "@testing-library/react";
import { makeMoney } from "@/kit/format";
import { AmountInput } from "./amount-input";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

const money = makeMoney("KES", "en-KE");

function described(control: Element): string[] {
  const ids = (control.getAttribute("aria-describedby") ?? "").split(" ").filter(Boolean);
  return ids.map((id) => document.getElementById(id)?.textContent ?? "");
}

describe("an amount input", () => {
  it.each<[string, string | null, string[], string | null]>([
    ["without a refusal", null, ["Before VAT."], null],
    ["with the form's refusal standing at it", "Check the invoice date, taxable value and outstanding balance", ["Before VAT.", "Check the invoice date, taxable value and outstanding balance."], "true"],
  ])("%s names what describes it", (_case, refusal, texts, invalid) => {
    render(
      <>
        <AmountInput id="value" amount={100_000_00} money={money} describedBy="value-note" refusal={refusal} onAmount={() => {}} />
        <p id="value-note">Before VAT.</p>
      </>,
    );
    const control = document.getElementById("value")!;
    expect(described(control)).toEqual(texts);
    expect(control.getAttribute("aria-invalid")).toBe(invalid);
  });
});
