// The form kit: when errors show, how money is typed and re-written, submitting from
// a footer outside the form element, and the form's dialog that cannot be left while it
// submits.
import type { AnyFormApi } from "@tanstack/react-form";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { makeMoney } from "../format";
import { setWindowWidth } from "../test/setup";
import { AppFormDialog } from "./app-form-dialog";
import { unsavedForms } from "./unsaved-forms";
import { useAppForm } from "./form";

vi.mock("@/wasm/core", () => import("../test/fake-core"));

const money = makeMoney("KES", "en-KE");

function NameForm({ onSubmit = () => {} }: { onSubmit?: (value: { name: string }) => void }) {
  const form = useAppForm({
    defaultValues: { name: "" },
    validators: { onSubmit: () => "Fix the name first." },
    onSubmit: ({ value }) => onSubmit(value),
  });
  return (
    <form.AppForm>
      <form.Form>
        <form.AppField
          name="name"
          validators={{
            onChange: ({ value }) => (value.trim() ? undefined : "Enter a name."),
            onBlur: ({ value }) => (value.trim() ? undefined : " Enter a name. "),
          }}
        >
          {(field) => <field.TextField label="Name" optional />}
        </form.AppField>
        <form.FormErrorSummary />
      </form.Form>
      <form.SubmitButton pendingLabel="Saving…">Save</form.SubmitButton>
    </form.AppForm>
  );
}

describe("field errors", () => {
  it("show only once the field has been left, each message once", async () => {
    const user = userEvent.setup();
    render(<NameForm />);
    const input = screen.getByRole("textbox", { name: /Name/ });
    await user.type(input, "a");
    await user.clear(input);
    expect(screen.queryByText("Enter a name.")).toBeNull();
    expect(input).not.toHaveAttribute("aria-invalid");
    await user.tab();
    expect(screen.getAllByText("Enter a name.")).toHaveLength(1);
    expect(input).toHaveAttribute("aria-invalid", "true");
    expect(input.getAttribute("aria-describedby")).toContain("-error");
    expect(screen.getByText("Optional")).toBeInTheDocument();
  });

  it("show after a submit from a button outside the form, with the form's own message", async () => {
    const user = userEvent.setup();
    const onSubmit = vi.fn();
    render(<NameForm onSubmit={onSubmit} />);
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("Enter a name.")).toBeInTheDocument();
    expect(onSubmit).not.toHaveBeenCalled();
  });
});

function NoteForm({ note }: { note: string }) {
  const form = useAppForm({ defaultValues: { note, memo: note } });
  return (
    <form.AppForm>
      <form.AppField name="note">{(field) => <field.TextField label="Note" maxLength={5} />}</form.AppField>
      <form.AppField name="memo">{(field) => <field.TextareaField label="Memo" description="Shown on the entry." maxLength={5} />}</form.AppField>
    </form.AppForm>
  );
}

describe("a field's length limit", () => {
  it.each([
    ["below it", "abcd", 0],
    ["at it", "abcde", 2],
  ])("is named at the field when the text is %s", (_case, note, named) => {
    render(<NoteForm note={note} />);
    expect(screen.queryAllByText(/At most 5 characters: anything longer is cut\./)).toHaveLength(named);
    expect(screen.getByText(/Shown on the entry\./)).toBeInTheDocument();
    if (named) expect(screen.getByRole("textbox", { name: "Note" }).getAttribute("aria-describedby")).toContain("-description");
  });
});

function MoneyForm({ external }: { external?: number }) {
  const form = useAppForm({ defaultValues: { amount: null as number | null } });
  return (
    <form.AppForm>
      <form.AppField name="amount">
        {(field) => <field.MoneyField label="Amount" currency="KSh" parse={money.parse} format={money.plain} />}
      </form.AppField>
      <button type="button" onClick={() => form.setFieldValue("amount", external ?? null)}>
        Fill
      </button>
      <form.Subscribe selector={(state) => [state.values.amount, state.canSubmit] as const}>
        {([amount, canSubmit]) => (
          <output>
            {String(amount)} {canSubmit ? "ready" : "blocked"}
          </output>
        )}
      </form.Subscribe>
    </form.AppForm>
  );
}

describe("money field", () => {
  it("re-writes a readable amount on leaving: 1500 becomes 1,500.00", async () => {
    const user = userEvent.setup();
    render(<MoneyForm />);
    const input = screen.getByRole("textbox", { name: "Amount" });
    expect(input).toHaveAttribute("inputmode", "decimal");
    await user.type(input, "1500");
    expect(screen.getByRole("status")).toHaveTextContent("150000 ready");
    await user.tab();
    expect(input).toHaveValue("1,500.00");
  });

  it("keeps unreadable text, blocks the submit and says why", async () => {
    const user = userEvent.setup();
    render(<MoneyForm />);
    const input = screen.getByRole("textbox", { name: "Amount" });
    await user.type(input, "12abc");
    await user.tab();
    expect(input).toHaveValue("12abc");
    expect(screen.getByText("Enter an amount like 1,500 or 1,500.50.")).toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent("null blocked");
    await user.clear(input);
    expect(screen.queryByText("Enter an amount like 1,500 or 1,500.50.")).toBeNull();
  });

  it("keeps what was typed when the screen sets the value it already reads as", async () => {
    const user = userEvent.setup();
    render(<MoneyForm external={2500} />);
    const input = screen.getByRole("textbox", { name: "Amount" });
    await user.type(input, "25");
    // Filled in while the person is still typing (no blur in between).
    fireEvent.click(screen.getByRole("button", { name: "Fill" }));
    expect(screen.getByRole("status")).toHaveTextContent("2500 ready");
    expect(input).toHaveValue("25");
  });

  it("shows a value filled in by the screen", async () => {
    const user = userEvent.setup();
    render(<MoneyForm external={123_456} />);
    await user.click(screen.getByRole("button", { name: "Fill" }));
    await waitFor(() => expect(screen.getByRole("textbox", { name: "Amount" })).toHaveValue("1,234.56"));
  });
});

function PriceForm({ onSubmit }: { onSubmit: () => void }) {
  const form = useAppForm({ defaultValues: { price: null as number | null, item: "" }, onSubmit });
  return (
    <form.AppForm>
      <form.Form>
        <form.AppField name="price" validators={{ onChange: ({ value }) => (value === null ? "Enter how much" : undefined) }}>
          {(field) => <field.MoneyField label="Price" parse={money.parse} format={money.plain} />}
        </form.AppField>
        <form.AppField name="item" validators={{ onChange: ({ value }) => (value ? undefined : "Name the item") }}>
          {(field) => <field.TextField label="Item" />}
        </form.AppField>
      </form.Form>
      <form.SubmitButton>Save</form.SubmitButton>
    </form.AppForm>
  );
}

const fieldErrors = () => [...document.querySelectorAll("[data-slot=field-error]")].map((error) => error.textContent);

describe("a refused amount", () => {
  it.each([
    ["12,5oo", "Enter an amount like 1,500 or 1,500.50."],
    ["99999999999999999999", "That amount is too large: the most an amount can be is 90,071,992,547,409.91."],
  ])("%s is kept as typed with one message, and one press shows every field's refusal", async (typed, message) => {
    const user = userEvent.setup();
    const onSubmit = vi.fn();
    render(<PriceForm onSubmit={onSubmit} />);
    const price = screen.getByRole("textbox", { name: "Price" });
    await user.type(price, typed);
    await user.tab();
    expect(price).toHaveValue(typed);
    expect(fieldErrors()).toEqual([message]);
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(fieldErrors()).toEqual([message, "Name the item."]);
    expect(onSubmit).not.toHaveBeenCalled();
  });
});

describe("the form's dialog", () => {
  function LocationDialog({ save, onClose }: { save: (name: string) => Promise<string | null>; onClose: () => void }) {
    const form = useAppForm({
      defaultValues: { name: "" },
      onSubmit: async ({ value, formApi }) => {
        const refusal = await save(value.name);
        // As a screen shows the engine's refusal of the whole form.
        if (refusal) (formApi as AnyFormApi).setErrorMap({ onServer: refusal });
        else onClose();
      },
    });
    return (
      <form.AppForm>
        <AppFormDialog title="Add a location" submitLabel="Add" pendingLabel="Adding…" onClose={onClose}>
          <form.AppField name="name">{(field) => <field.TextField label="Name" />}</form.AppField>
        </AppFormDialog>
      </form.AppForm>
    );
  }

  it("counts as unsaved by its title while it holds changes", async () => {
    const user = userEvent.setup();
    const view = render(<LocationDialog save={async () => null} onClose={() => {}} />);
    expect(unsavedForms()).toEqual([]);
    await user.type(await screen.findByRole("textbox", { name: "Name" }), "Westlands");
    expect(unsavedForms()).toEqual(["Add a location"]);
    view.unmount();
    expect(unsavedForms()).toEqual([]);
  });

  it.each([1024, 390])("at %i pixels submits on Enter, waits while saving and shows the refusal above the fields", async (width) => {
    setWindowWidth(width);
    const user = userEvent.setup();
    const onClose = vi.fn();
    let answer!: (refusal: string | null) => void;
    const save = vi.fn(() => new Promise<string | null>((resolve) => (answer = resolve)));
    render(<LocationDialog save={save} onClose={onClose} />);
    await user.type(await screen.findByRole("textbox", { name: "Name" }), "Westlands{Enter}");
    expect(save).toHaveBeenCalledWith("Westlands");
    const adding = await screen.findByRole("button", { name: "Adding…" });
    expect(adding).toBeDisabled();
    expect(screen.getByRole("button", { name: "Cancel" })).toBeDisabled();
    await user.keyboard("{Escape}");
    expect(screen.getByRole("form", { name: "Add a location" })).toBeInTheDocument();
    expect(onClose).not.toHaveBeenCalled();

    answer("A location of that name exists.");
    const summary = await screen.findByText("A location of that name exists.");
    expect(summary.closest("[data-slot=form-error-summary]")).not.toBeNull();
    expect(screen.getByRole("textbox", { name: "Name" })).toHaveValue("Westlands");
    expect(onClose).not.toHaveBeenCalled();

    // Idle again, Cancel and Escape ask before what was typed is thrown away.
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    await user.click(await screen.findByRole("button", { name: "Leave" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    await user.keyboard("{Escape}");
    await user.click(await screen.findByRole("button", { name: "Stay" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("textbox", { name: "Name" })).toHaveValue("Westlands");
    await user.keyboard("{Escape}");
    await user.click(await screen.findByRole("button", { name: "Leave" }));
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(2));
  });
});
