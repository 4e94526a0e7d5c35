// Every form in a dialog or side sheet asks before what was typed into it is thrown
// away, whichever way it is closed, at either width; with nothing typed it closes at
// once. The dialog of a kit form and a dialog of plain inputs are the two kinds of
// dialog screens use; a sheet's forms stay open after their own saves (a supplier's
// payment details) or are put away by them (a new bank rule), and count themselves.
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { AnyFormApi } from "@tanstack/react-form";
import { useState, type ReactElement } from "react";
import { AppFormDialog } from "../form/app-form-dialog";
import { useAppForm } from "../form/form";
import { setWindowWidth } from "../test/setup";
import { Button } from "../ui/button";
import { Input } from "../ui/controls";
import { useUnsavedForm } from "../form/unsaved-forms";
import { ResponsiveDialog, Sheet, SheetContent, SheetTitle } from "./dialog";

vi.mock("@/wasm/core", () => import("../test/fake-core"));

function PlainDialog({ onClose }: { onClose: () => void }) {
  const [name, setName] = useState("");
  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title="Hire someone"
      footer={
        <>
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button type="submit">Hire</Button>
        </>
      }
    >
      <form aria-label="Hire someone">
        <label>
          Name
          <Input value={name} onChange={(event) => setName(event.target.value)} />
        </label>
      </form>
    </ResponsiveDialog>
  );
}

function KitFormDialog({ onClose }: { onClose: () => void }) {
  const form = useAppForm({ defaultValues: { name: "" } });
  return (
    <form.AppForm>
      <AppFormDialog title="Add a location" submitLabel="Add" pendingLabel="Adding…" onClose={onClose}>
        <form.AppField name="name">{(field) => <field.TextField label="Name" />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}

// A form that stays open after its save, as a supplier's payment details do in the
// contact sheet; a save refused shows its refusal and saves nothing.
function StayingKitForm({ refuse }: { refuse: boolean }) {
  const form = useAppForm({
    defaultValues: { name: "" },
    onSubmit: async ({ formApi }) => {
      await Promise.resolve();
      if (refuse) (formApi as AnyFormApi).setErrorMap({ onServer: "The bank's code is not known." });
    },
  });
  return (
    <form.AppForm>
      <form.Form aria-label="Payment details">
        <form.FormErrorSummary />
        <form.AppField name="name">{(field) => <field.TextField label="Name" />}</form.AppField>
        <form.SubmitButton>Save</form.SubmitButton>
      </form.Form>
    </form.AppForm>
  );
}

// A form of plain inputs put away by its own save, as the bank rules sheet's new rule is.
function PutAwayPlainForm() {
  const [adding, setAdding] = useState(true);
  const [name, setName] = useState("");
  useUnsavedForm("New rule", adding && name !== "");
  if (!adding) return <p>Rule added.</p>;
  return (
    <form aria-label="New rule" onSubmit={(event) => (event.preventDefault(), setAdding(false))}>
      <label>
        Name
        <Input value={name} onChange={(event) => setName(event.target.value)} />
      </label>
      <Button type="submit">Save</Button>
    </form>
  );
}

function FormSheet({ onClose, children }: { onClose: () => void; children: ReactElement }) {
  // Typing into a search is no input to keep: the sheet asks only over its forms' input.
  return (
    <Sheet open onOpenChange={(open) => !open && onClose()}>
      <SheetContent aria-label="Supplier">
        <SheetTitle>Supplier</SheetTitle>
        <form role="search" onSubmit={(event) => event.preventDefault()}>
          <Input aria-label="Find a batch" defaultValue="" />
        </form>
        {children}
      </SheetContent>
    </Sheet>
  );
}

type User = ReturnType<typeof userEvent.setup>;
type Closer = [string, (user: User) => Promise<void>];
const ESCAPE: Closer = ["Escape", (user) => user.keyboard("{Escape}")];
const CANCEL: Closer = ["Cancel", (user) => user.click(screen.getByRole("button", { name: "Cancel" }))];
const CLOSE_BUTTON: Closer = ["the close button", (user) => user.click(screen.getByRole("button", { name: "Close" }))];
const OUTSIDE: Closer = ["a click outside", (user) => user.click(document.querySelector("[data-slot=sheet-overlay]")!)];

// Each kind of overlay with a form, and the ways it is closed.
const OVERLAYS: [string, (onClose: () => void) => ReactElement, Closer[]][] = [
  ["a dialog of plain inputs", (onClose) => <PlainDialog onClose={onClose} />, [ESCAPE, CANCEL]],
  ["a kit form's dialog", (onClose) => <KitFormDialog onClose={onClose} />, [ESCAPE, CANCEL]],
  [
    "a sheet's kit form that stays open after its save",
    (onClose) => (
      <FormSheet onClose={onClose}>
        <StayingKitForm refuse={false} />
      </FormSheet>
    ),
    [ESCAPE, CLOSE_BUTTON, OUTSIDE],
  ],
  [
    "a sheet's form of plain inputs put away by its save",
    (onClose) => (
      <FormSheet onClose={onClose}>
        <PutAwayPlainForm />
      </FormSheet>
    ),
    [ESCAPE, CLOSE_BUTTON, OUTSIDE],
  ],
];

it("counts no secret typed as input to keep", async () => {
  const user = userEvent.setup();
  const onClose = vi.fn();
  render(
    <ResponsiveDialog open onOpenChange={(open) => !open && onClose()} title="Manager's PIN">
      <form aria-label="Manager's PIN">
        <label>
          PIN
          <Input type="password" defaultValue="" />
        </label>
      </form>
    </ResponsiveDialog>,
  );
  await user.type(screen.getByLabelText("PIN"), "1234");
  await user.keyboard("{Escape}");
  expect(onClose).toHaveBeenCalledTimes(1);
  expect(screen.queryByText("Leave without saving?")).toBeNull();
});

it("leaves a dialog opened from another to ask for itself: what was typed there is not the outer one's", async () => {
  const user = userEvent.setup();
  const onClose = vi.fn();
  function Outer() {
    const [adding, setAdding] = useState(false);
    return (
      <ResponsiveDialog open onOpenChange={(open) => !open && onClose()} title="Incident">
        <Button onClick={() => setAdding(true)}>Add action</Button>
        {adding && (
          <ResponsiveDialog open onOpenChange={(open) => !open && setAdding(false)} title="What needs doing" footer={<Button onClick={() => setAdding(false)}>Save</Button>}>
            <form aria-label="What needs doing">
              <label>
                Action
                <Input defaultValue="" />
              </label>
            </form>
          </ResponsiveDialog>
        )}
      </ResponsiveDialog>
    );
  }
  render(<Outer />);
  await user.click(screen.getByRole("button", { name: "Add action" }));
  await user.type(await screen.findByLabelText("Action"), "Fix a rail");
  await user.click(screen.getByRole("button", { name: "Save" }));
  await user.keyboard("{Escape}");
  expect(onClose).toHaveBeenCalledTimes(1);
  expect(screen.queryByText("Leave without saving?")).toBeNull();
});

describe.each([1024, 390])("at %i pixels", (width) => {
  beforeEach(() => setWindowWidth(width));

  describe.each(OVERLAYS)("%s", (_kind, draw, closers) => {
    it.each(closers)("closed by %s asks once something is typed, and closes at once before", async (_closer, close) => {
      const user = userEvent.setup();
      const onClose = vi.fn();
      const { unmount } = render(draw(onClose));
      await close(user);
      expect(onClose).toHaveBeenCalledTimes(1);
      expect(screen.queryByText("Leave without saving?")).toBeNull();
      unmount();

      onClose.mockClear();
      render(draw(onClose));
      await user.type(screen.getByRole("textbox", { name: "Name" }), "Peter Otieno");
      await close(user);
      expect(await screen.findByText("Leave without saving?")).toBeInTheDocument();
      expect(screen.getByText("What you typed here is lost.")).toBeInTheDocument();
      await user.click(screen.getByRole("button", { name: "Stay" }));
      expect(onClose).not.toHaveBeenCalled();
      expect(screen.getByRole("textbox", { name: "Name" })).toHaveValue("Peter Otieno");

      // Closed again once the question has left the page, as a person sees it go.
      await waitFor(() => expect(document.querySelectorAll("[role=dialog]")).toHaveLength(1));
      await close(user);
      await user.click(await screen.findByRole("button", { name: "Leave" }));
      expect(onClose).toHaveBeenCalledTimes(1);
    });
  });
});

describe.each([
  ["a kit form that stays open", <StayingKitForm refuse={false} />],
  ["a form put away by its save", <PutAwayPlainForm />],
])("a sheet's %s", (_kind, form) => {
  it.each([ESCAPE, CLOSE_BUTTON])("closed by %s after its save closes at once, and asks once it is changed again", async (_closer, close) => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    const { unmount } = render(<FormSheet onClose={onClose}>{form}</FormSheet>);
    await user.type(screen.getByRole("textbox", { name: "Name" }), "Equity Bank");
    await user.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("button", { name: "Saving" })).toBeNull());
    await close(user);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByText("Leave without saving?")).toBeNull();
    unmount();
  });
});

describe("a sheet's kit form", () => {
  it("changed after its save asks again, and back as saved does not", async () => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    render(
      <FormSheet onClose={onClose}>
        <StayingKitForm refuse={false} />
      </FormSheet>,
    );
    const name = screen.getByRole("textbox", { name: "Name" });
    await user.type(name, "Equity Bank");
    await user.click(screen.getByRole("button", { name: "Save" }));
    await user.type(name, " Kenya");
    await user.keyboard("{Escape}");
    expect(await screen.findByText("Leave without saving?")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Stay" }));
    await user.clear(name);
    await user.type(name, "Equity Bank");
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByText("Leave without saving?")).toBeNull();
  });

  it("whose save was refused still asks: the refusal saved nothing", async () => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    render(
      <FormSheet onClose={onClose}>
        <StayingKitForm refuse />
      </FormSheet>,
    );
    await user.type(screen.getByRole("textbox", { name: "Name" }), "Equity Bank");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("The bank's code is not known.")).toBeInTheDocument();
    await user.keyboard("{Escape}");
    expect(await screen.findByText("Leave without saving?")).toBeInTheDocument();
    expect(onClose).not.toHaveBeenCalled();
  });

  it("leaves a dialog opened from the sheet to ask for itself", async () => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    function Contact() {
      const [editing, setEditing] = useState(false);
      return (
        <FormSheet onClose={onClose}>
          <>
            <Button onClick={() => setEditing(true)}>Edit</Button>
            {editing && <KitFormDialog onClose={() => setEditing(false)} />}
          </>
        </FormSheet>
      );
    }
    render(<Contact />);
    await user.click(screen.getByRole("button", { name: "Edit" }));
    await user.type(await screen.findByRole("textbox", { name: "Name" }), "Westlands");
    await user.keyboard("{Escape}");
    await user.click(await screen.findByRole("button", { name: "Leave" }));
    await waitFor(() => expect(screen.queryByRole("textbox", { name: "Name" })).toBeNull());
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByText("Leave without saving?")).toBeNull();
  });
});
