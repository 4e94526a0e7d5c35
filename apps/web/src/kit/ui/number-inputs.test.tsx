// Every money and number field of the kit takes what is typed as the person means it:
// entering one selects its text, and one pre-filled with zero is empty until typed
// into, so typing 200 over "0.00" gives 200, never 2,000.00 or 0.00200. The screens'
// own inputs go through these, which the source check below holds them to.
import { readFileSync } from "node:fs";
import path from "node:path";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState, type ReactElement } from "react";
import { makeMoney } from "../format";
import { screenSources } from "../test/screen-sources";
import { useAppForm } from "../form/form";
import { Input } from "./controls";

vi.mock("@/wasm/core", () => import("../test/fake-core"));

const money = makeMoney("KES", "en-KE");

function PlainInput({ start, ...props }: { start: string; inputMode?: "decimal" | "numeric"; type?: string }) {
  const [value, setValue] = useState(start);
  return (
    <label>
      Figure
      <Input {...props} value={value} onChange={(event) => setValue(event.target.value)} />
    </label>
  );
}

function FormText({ start }: { start: string }) {
  const form = useAppForm({ defaultValues: { figure: start } });
  return (
    <form.AppForm>
      <form.AppField name="figure">{(field) => <field.TextField label="Figure" inputMode="decimal" />}</form.AppField>
    </form.AppForm>
  );
}

function FormMoney({ start }: { start: string }) {
  const form = useAppForm({ defaultValues: { figure: money.parse(start) } });
  return (
    <form.AppForm>
      <form.AppField name="figure">{(field) => <field.MoneyField label="Figure" parse={money.parse} format={money.plain} />}</form.AppField>
    </form.AppForm>
  );
}

// Each kit control that takes money or a number, drawn with its first text.
const FIELDS: [string, (start: string) => ReactElement][] = [
  ["an input with a decimal keyboard", (start) => <PlainInput start={start} inputMode="decimal" />],
  ["an input with a numeric keyboard", (start) => <PlainInput start={start} inputMode="numeric" />],
  ["a number input", (start) => <PlainInput start={start} type="number" />],
  ["a form's text field for a figure", (start) => <FormText start={start} />],
  ["a form's money field", (start) => <FormMoney start={start} />],
];

describe.each(FIELDS)("%s", (_name, draw) => {
  it.each([
    ["0.00", "200", "200"],
    ["0", "200", "200"],
    ["1", "4", "4"],
    ["15.50", "7", "7"],
  ])("pre-filled %s, clicked and typed %s, reads %s", async (start, typed, read) => {
    const user = userEvent.setup();
    render(draw(start));
    const input = screen.getByLabelText("Figure") as HTMLInputElement;
    await user.click(input);
    await user.keyboard(typed);
    expect(Number(input.value.replace(/,/g, ""))).toBe(Number(read));
  });

  it("shows a pre-filled zero as its placeholder, and a zero typed as typed", async () => {
    const user = userEvent.setup();
    render(draw("0"));
    const input = screen.getByLabelText("Figure") as HTMLInputElement;
    expect(input.value).toBe("");
    expect(input.placeholder).toMatch(/^0(\.00)?$/);
    await user.click(input);
    await user.keyboard("0");
    expect(input.value).toBe("0");
  });
});

it("leaves a read-only zero in sight", () => {
  render(<Input aria-label="Figure" inputMode="decimal" value="0.00" readOnly />);
  expect(screen.getByLabelText("Figure")).toHaveValue("0.00");
});

// Raw inputs outside the kit that take numbers, each with why it keeps its own handling.
const OWN_NUMBER_INPUTS: Record<string, string> = {
  "budgets/editor/month-grid.tsx": "a grid cell that selects itself and commits on leaving",
  "signin/methods.tsx": "one digit a box of a sign-in code, never pre-filled",
};

it("leaves no screen a raw money or number input that bypasses the kit", () => {
  const root = path.resolve(__dirname, "../..");
  const bypassing = screenSources(root).flatMap((file) => {
    const relative = path.relative(root, file).split(path.sep).join("/");
    if (relative.startsWith("kit/")) return [];
    const raw = readFileSync(file, "utf8").match(/<input\b[\s\S]*?\/>/g) ?? [];
    return raw.some((tag) => /inputMode="(decimal|numeric)"|type="number"/.test(tag)) ? [relative] : [];
  });
  expect(bypassing.sort()).toEqual(Object.keys(OWN_NUMBER_INPUTS).sort());
});
