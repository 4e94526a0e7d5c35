// Every control of the kit that can be refused names its refusal as its description,
// so a screen reader says why beside what: each of the form kit's fields after a
// refused submit.
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { makeMoney } from "../format";
import { useAppForm } from "./form";

vi.mock("@/wasm/core", () => import("../test/fake-core"));

const money = makeMoney("KES", "en-KE");
const REFUSED = "Not like that.";

const FIELDS = ["TextField", "TextareaField", "MoneyField", "SelectField", "DateField", "CheckboxField", "SwitchField", "ChoiceField"] as const;
type FieldName = (typeof FIELDS)[number];

function RefusedForm({ name }: { name: FieldName }) {
  const form = useAppForm({ defaultValues: { value: null as unknown } });
  const options = [{ value: "a", label: "A" }];
  return (
    <form.AppForm>
      <form.Form>
        <form.AppField name="value" validators={{ onSubmit: () => REFUSED }}>
          {(field) => {
            switch (name) {
              case "TextField":
                return <field.TextField label="Value" description="A hint." />;
              case "TextareaField":
                return <field.TextareaField label="Value" />;
              case "MoneyField":
                return <field.MoneyField label="Value" currency="KSh" parse={money.parse} format={money.plain} />;
              case "SelectField":
                return <field.SelectField label="Value" options={options} />;
              case "DateField":
                return <field.DateField label="Value" />;
              case "CheckboxField":
                return <field.CheckboxField label="Value" />;
              case "SwitchField":
                return <field.SwitchField label="Value" />;
              case "ChoiceField":
                return <field.ChoiceField label="Value" options={options} />;
            }
          }}
        </form.AppField>
      </form.Form>
      <form.SubmitButton pendingLabel="Saving…">Save</form.SubmitButton>
    </form.AppForm>
  );
}

// The element that names the refusal among those the control is described by.
function describedRefusal(control: Element): string | null {
  const ids = (control.getAttribute("aria-describedby") ?? "").split(" ").filter(Boolean);
  return ids.map((id) => document.getElementById(id)?.textContent ?? "").find((text) => text.includes(REFUSED)) ?? null;
}

describe("a refused control names its refusal as its description", () => {
  it.each(FIELDS)("the form kit's %s", async (name) => {
    const user = userEvent.setup();
    const { container } = render(<RefusedForm name={name} />);
    await user.click(screen.getByRole("button", { name: "Save" }));
    await screen.findByText(REFUSED);
    const control = container.querySelector('[aria-invalid="true"]');
    expect(control).not.toBeNull();
    expect(describedRefusal(control!)).toContain(REFUSED);
  });
});
