// Every form in a dialog asks before what was typed into it is thrown away, whichever
// way the dialog is closed, at either width; with nothing typed it closes at once. The
// dialog of a kit form and a dialog of plain inputs are the two kinds screens use.
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState, type ReactElement } from "react";
import { AppFormDialog } from "../form/app-form-dialog";
import { useAppForm } from "../form/form";
import { setWindowWidth } from "../test/setup";
import { Button } from "../ui/button";
import { Input } from "../ui/controls";
import { ResponsiveDialog } from "./dialog";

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

const DIALOGS: [string, (onClose: () => void) => ReactElement][] = [
  ["a dialog of plain inputs", (onClose) => <PlainDialog onClose={onClose} />],
  ["a kit form's dialog", (onClose) => <KitFormDialog onClose={onClose} />],
];

type User = ReturnType<typeof userEvent.setup>;
const CLOSERS: [string, (user: User) => Promise<void>][] = [
  ["Escape", (user) => user.keyboard("{Escape}")],
  ["Cancel", (user) => user.click(screen.getByRole("button", { name: "Cancel" }))],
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

  describe.each(DIALOGS)("%s", (_kind, draw) => {
    it.each(CLOSERS)("closed by %s asks once something is typed, and closes at once before", async (_closer, close) => {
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

      await close(user);
      await user.click(await screen.findByRole("button", { name: "Leave" }));
      expect(onClose).toHaveBeenCalledTimes(1);
    });
  });
});
