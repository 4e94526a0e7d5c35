import { QueryClientProvider } from "@tanstack/react-query";
import { configure, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { DbError } from "@/base/db-error";
import { queryClient } from "@/engine/query-client";
import { MethodGateProvider, useAppForm, type MethodGate } from "@/kit";
import { setWindowWidth } from "@/kit/test/setup";
import type { Contact, ContactInput } from "./contacts";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>> }));
vi.mock("@/engine/client", () => ({ db: new Proxy({}, { get: (_, method: string) => engine.db[method] }) }));

const { ContactField } = await import("./contact-picker");

const contact = (id: string, kind: Contact["kind"], name: string, phone: string | null = null): Contact => ({
  origin: "manual",
  foreign: false,
  paymentTermsDays: 0,
  id,
  kind,
  name,
  taxId: null,
  phone,
  email: null,
});

// The engine's own kind filter and order: a side lists its own and the contacts of both kinds, by name.
function fakeBook(contacts: Contact[]) {
  const stored = [...contacts];
  engine.db = {
    listContacts: vi.fn(async (filter: { kind?: string }) =>
      stored.filter((row) => !filter.kind || row.kind === filter.kind || row.kind === "both").sort((a, b) => a.name.localeCompare(b.name)),
    ),
    upsertContact: vi.fn(async (input: ContactInput) => {
      if (input.email && !input.email.includes("@")) throw new DbError("Enter a valid email address", "INVALID_INPUT");
      const saved = contact(`new-${stored.length}`, input.kind!, input.name!.trim());
      stored.push({ ...saved, email: input.email ?? null });
      return saved;
    }),
  };
}

function InvoiceForm({ onSubmit }: { onSubmit: (value: { contactId: string }) => void }) {
  const form = useAppForm({ defaultValues: { contactId: "" }, onSubmit: ({ value }) => onSubmit(value) });
  return (
    <form.AppForm>
      <form.Form aria-label="New invoice">
        <form.AppField name="contactId">{() => <ContactFieldInForm />}</form.AppField>
        <button type="submit">Save invoice</button>
      </form.Form>
    </form.AppForm>
  );
}

const ContactFieldInForm = () => <ContactField label="Customer" side="customer" />;

function renderForm(gate: MethodGate = { allows: () => true }) {
  queryClient.clear();
  const submitted = vi.fn();
  render(
    <QueryClientProvider client={queryClient}>
      <MethodGateProvider gate={gate}>
        <InvoiceForm onSubmit={submitted} />
      </MethodGateProvider>
    </QueryClientProvider>,
  );
  return submitted;
}

const BOOK = [contact("c1", "customer", "Wanjiku Stores", "0712 000111"), contact("s1", "supplier", "Naivas"), contact("b1", "both", "Otieno Hardware")];

describe("the contact picker in a form", () => {
  beforeEach(() => setWindowWidth(500));

  it("offers the side's contacts and those of both kinds, and the form gets the id picked", async () => {
    fakeBook(BOOK);
    const user = userEvent.setup();
    const submitted = renderForm();
    await user.click(screen.getByRole("button", { name: "Customer" }));
    const list = await screen.findByRole("listbox");
    await waitFor(() => expect(within(list).getAllByRole("option")).toHaveLength(2));
    expect(within(list).getAllByRole("option").map((option) => option.textContent)).toEqual(["Otieno Hardware", "Wanjiku Stores0712 000111"]);
    expect(engine.db.listContacts).toHaveBeenCalledWith({ kind: "customer" });
    await user.click(within(list).getByRole("option", { name: /Wanjiku/ }));
    await user.click(screen.getByRole("button", { name: "Save invoice" }));
    await waitFor(() => expect(submitted).toHaveBeenCalledWith({ contactId: "c1" }));
  });

  it("adds a customer through the engine, shows a refusal at its field, then chooses the one saved", async () => {
    fakeBook(BOOK);
    const user = userEvent.setup();
    const submitted = renderForm();
    await user.click(screen.getByRole("button", { name: "New customer" }));
    const dialog = await screen.findByRole("dialog", { name: "New customer" });
    expect(within(dialog).queryByRole("radio"), "the side fixes the kind").toBeNull();
    await user.type(within(dialog).getByRole("textbox", { name: "Name" }), "Kamau Traders");
    await user.type(within(dialog).getByRole("textbox", { name: /Email/ }), "kamau.example.com");
    await user.click(within(dialog).getByRole("button", { name: "Save" }));

    const email = within(dialog).getByRole("textbox", { name: /Email/ });
    await waitFor(() => expect(email).toHaveAccessibleDescription("Enter a valid email address."));
    expect(within(dialog).getByRole("textbox", { name: "Name" })).toHaveValue("Kamau Traders");
    expect(within(dialog).getByRole("button", { name: "Save" }), "nothing changed since the refusal").toBeDisabled();

    await user.clear(email);
    await user.type(email, "kamau@example.com");
    expect(email).not.toHaveAccessibleDescription("Enter a valid email address.");
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "New customer" })).toBeNull());
    expect(engine.db.upsertContact).toHaveBeenLastCalledWith({ kind: "customer", name: "Kamau Traders", email: "kamau@example.com" });
    expect(screen.getByRole("button", { name: "Customer" })).toHaveTextContent("Kamau Traders");
    await user.click(screen.getByRole("button", { name: "Save invoice" }));
    await waitFor(() => expect(submitted).toHaveBeenCalledWith({ contactId: "new-3" }));
  });

  it("is a typed search on a wide screen, matching a phone number too", async () => {
    setWindowWidth(1280);
    fakeBook(BOOK);
    const user = userEvent.setup();
    const submitted = renderForm();
    await user.type(screen.getByRole("combobox", { name: "Customer" }), "0712");
    const list = await screen.findByRole("listbox");
    await waitFor(() => expect(within(list).getAllByRole("option").map((option) => option.textContent)).toEqual(["Wanjiku Stores0712 000111"]));
    await user.click(within(list).getByRole("option"));
    expect(screen.getByRole("combobox", { name: "Customer" })).toHaveValue("Wanjiku Stores");
    await user.click(screen.getByRole("button", { name: "Save invoice" }));
    await waitFor(() => expect(submitted).toHaveBeenCalledWith({ contactId: "c1" }));
  });

  it("offers no quick add to someone who may not write contacts", async () => {
    fakeBook(BOOK);
    renderForm({ allows: (method) => method !== "upsertContact" });
    await screen.findByRole("button", { name: "Customer" });
    expect(screen.queryByRole("button", { name: "New customer" })).toBeNull();
  });
});
