// Overlays: the confirm flow and its focus, questions asked through useConfirm, the note
// dialog's required note, the dialog that becomes a drawer on narrow windows, and the form
// dialog that cannot be left while it saves, and the lists drawn from a dialog.
import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { setWindowWidth } from "../test/setup";
import { ComboboxPicker } from "../pickers/combobox-picker";
import { Select } from "../pickers/select";
import { Button } from "../ui/button";
import { ConfirmDialog, useConfirm } from "./confirm";
import { Dialog, DialogContent, DialogTitle, ResponsiveDialog } from "./dialog";
import { FormDialog } from "./form-dialog";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "./menu";
import { NoteDialog } from "./note-dialog";
import { Tip } from "./tooltip";

beforeEach(() => setWindowWidth(1024));

function deferred() {
  let resolve!: () => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe("ConfirmDialog", () => {
  it("moves focus in, waits for the action and returns focus to the trigger", async () => {
    const user = userEvent.setup();
    const action = deferred();
    render(
      <ConfirmDialog trigger={<Button>Delete</Button>} title="Delete this rule?" destructive confirmLabel="Delete rule" onConfirm={() => action.promise} />,
    );
    const trigger = screen.getByRole("button", { name: "Delete" });
    await user.click(trigger);
    const dialog = await screen.findByRole("dialog", { name: "Delete this rule?" });
    await waitFor(() => expect(dialog).toContainElement(document.activeElement as HTMLElement));

    await user.click(screen.getByRole("button", { name: "Delete rule" }));
    const confirm = screen.getByRole("button", { name: "Delete rule" });
    expect(confirm).toBeDisabled();
    expect(confirm).toHaveAttribute("aria-busy", "true");
    expect(screen.getByRole("button", { name: "Go back" })).toBeDisabled();
    await user.keyboard("{Escape}");
    expect(screen.getByRole("dialog")).toBeInTheDocument();

    await act(async () => action.resolve());
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await waitFor(() => expect(trigger).toHaveFocus());
  });

  it("stays open and enabled when the action fails", async () => {
    const user = userEvent.setup();
    const action = deferred();
    render(<ConfirmDialog trigger={<Button>Close period</Button>} title="Close March?" onConfirm={() => action.promise} />);
    await user.click(screen.getByRole("button", { name: "Close period" }));
    await user.click(await screen.findByRole("button", { name: "Confirm" }));
    await act(async () => action.reject(new Error("Period locked")));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Confirm" })).toBeEnabled();
    expect(screen.getByRole("button", { name: "Go back" })).toBeEnabled();
  });
});

describe("useConfirm", () => {
  it("answers an earlier question false when a second is asked", async () => {
    const user = userEvent.setup();
    const answers: string[] = [];
    function Asker() {
      const { ask, element } = useConfirm();
      return (
        <>
          <button type="button" onClick={() => void ask({ title: "First?" }).then((yes) => answers.push(`first ${yes}`))}>
            one
          </button>
          <button type="button" onClick={() => void ask({ title: "Second?" }).then((yes) => answers.push(`second ${yes}`))}>
            two
          </button>
          {element}
        </>
      );
    }
    render(<Asker />);
    await user.click(screen.getByText("one"));
    await screen.findByRole("dialog", { name: "First?" });
    act(() => screen.getByText("two").click());
    await screen.findByRole("dialog", { name: "Second?" });
    await waitFor(() => expect(answers).toEqual(["first false"]));
    await user.click(screen.getByRole("button", { name: "Confirm" }));
    await waitFor(() => expect(answers).toEqual(["first false", "second true"]));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });
});

describe("NoteDialog", () => {
  it("refuses a note of spaces only and passes the trimmed note", async () => {
    const user = userEvent.setup();
    const onConfirm = vi.fn();
    render(
      <NoteDialog trigger={<Button>Reject</Button>} title="Reject bill?" method="rejectBill" needNote="Say why." date={{ label: "On", value: "2024-03-05" }} onConfirm={onConfirm} />,
    );
    await user.click(screen.getByRole("button", { name: "Reject" }));
    const note = await screen.findByRole("textbox", { name: "Note" });
    await user.type(note, "   ");
    await user.click(screen.getByRole("button", { name: "Confirm" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Say why.");
    expect(onConfirm).not.toHaveBeenCalled();
    await user.type(note, " duplicate ");
    expect(screen.queryByRole("alert")).toBeNull();
    await user.click(screen.getByRole("button", { name: "Confirm" }));
    expect(onConfirm).toHaveBeenCalledWith("duplicate", "2024-03-05");
  });
});

describe("ResponsiveDialog", () => {
  it("is a drawer below 768 pixels and a dialog from 768", async () => {
    setWindowWidth(767);
    function Open() {
      const [open, setOpen] = useState(true);
      return <ResponsiveDialog open={open} onOpenChange={setOpen} title="Record money" footer={<Button>Save</Button>} />;
    }
    render(<Open />);
    expect(await screen.findByRole("dialog")).toHaveAttribute("data-slot", "drawer-content");
    act(() => setWindowWidth(768));
    await waitFor(() => expect(screen.getByRole("dialog")).toHaveAttribute("data-slot", "dialog-content"));
    expect(screen.getByRole("dialog", { name: "Record money" })).toBeInTheDocument();
  });
});

describe("FormDialog", () => {
  it("submits on Enter and, while saving, keeps both buttons waiting and ignores Escape", async () => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    function Form() {
      const [saving, setSaving] = useState(false);
      return (
        <FormDialog
          title="Add a location"
          submitLabel="Add"
          savingLabel="Saving…"
          saving={saving}
          onSubmit={(event) => {
            event?.preventDefault();
            setSaving(true);
          }}
          onClose={onClose}
        >
          <input aria-label="Name" />
        </FormDialog>
      );
    }
    render(<Form />);
    expect(await screen.findByRole("form", { name: "Add a location" })).toBeInTheDocument();
    await user.type(screen.getByRole("textbox", { name: "Name" }), "Westlands{Enter}");
    const saving = screen.getByRole("button", { name: "Saving…" });
    expect(saving).toBeDisabled();
    expect(saving).toHaveAttribute("aria-busy", "true");
    expect(screen.getByRole("button", { name: "Cancel" })).toBeDisabled();
    await user.keyboard("{Escape}");
    expect(screen.getByRole("dialog", { name: "Add a location" })).toBeInTheDocument();
    expect(onClose).not.toHaveBeenCalled();
  });

  it("closes on Escape when idle and keeps its submit label while saving when no saving label is given", async () => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    const dialog = (saving: boolean) => (
      <FormDialog title="Edit Westlands" submitLabel="Save" saving={saving} onSubmit={() => {}} onClose={onClose}>
        <input aria-label="Name" />
      </FormDialog>
    );
    const { rerender } = render(dialog(false));
    await user.click(await screen.findByRole("textbox", { name: "Name" }));
    await user.keyboard("{Escape}");
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    rerender(dialog(true));
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
  });
});

describe("Tip", () => {
  it("still shows its tooltip around a disabled button", async () => {
    const user = userEvent.setup();
    render(
      <Tip content="Switch on Payroll first." disabled>
        <Button disabled>Run payroll</Button>
      </Tip>,
    );
    await user.tab();
    expect(await screen.findByRole("tooltip")).toHaveTextContent("Switch on Payroll first.");
  });
});

describe("a prompt over another dialog", () => {
  // The form that asked for the proof mounts anew after the prompt opened, as it may under load.
  function Stacked({ form }: { form: boolean }) {
    return (
      <>
        <Dialog open onOpenChange={() => {}}>
          <DialogContent closeOnOutside={false} over>
            <DialogTitle>Confirm it's you</DialogTitle>
            <Button>Confirm</Button>
          </DialogContent>
        </Dialog>
        {form && (
          <Dialog open onOpenChange={() => {}}>
            <DialogContent>
              <DialogTitle>Create key</DialogTitle>
              <Button>Create</Button>
            </DialogContent>
          </Dialog>
        )}
      </>
    );
  }

  it("stays usable when the dialog under it marks the page again", async () => {
    const { rerender } = render(<Stacked form={false} />);
    const confirm = within(await screen.findByRole("dialog", { name: "Confirm it's you" })).getByRole("button", { name: "Confirm" });
    rerender(<Stacked form />);
    await screen.findByRole("dialog", { name: "Create key" });
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(confirm.closest("[inert]")).toBeNull();
    expect(confirm.closest('[aria-hidden="true"]')).toBeNull();
  });
});

describe("a list inside a dialog", () => {
  const ROLES = ["Owner", "Admin", "Accountant", "Bookkeeper", "Viewer"];

  function Chooser({ kind }: { kind: "select" | "combobox" | "menu" }) {
    const [role, setRole] = useState<string | null>("Viewer");
    return (
      <ResponsiveDialog open onOpenChange={() => {}} title="Invite someone">
        {kind === "select" && <Select aria-label="Role" items={ROLES.map((name) => ({ value: name, label: name }))} value={role ?? ""} onValueChange={setRole} />}
        {kind === "combobox" && <ComboboxPicker aria-label="Role" mode="inline" options={ROLES.map((name) => ({ value: name, label: name }))} value={role} onValueChange={setRole} />}
        {kind === "menu" && (
          <DropdownMenu>
            <DropdownMenuTrigger>
              <Button>Role</Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent aria-label="Role">
              {ROLES.map((name) => (
                <DropdownMenuItem key={name} onSelect={() => setRole(name)}>
                  {name}
                </DropdownMenuItem>
              ))}
            </DropdownMenuContent>
          </DropdownMenu>
        )}
        <output>{role}</output>
      </ResponsiveDialog>
    );
  }

  // The dialog scrolls its body and clips what overflows it: a list drawn inside opened
  // over its edge with its first options cut off, and their clicks fell on the backdrop.
  it.each([
    ["select", "combobox", "option"],
    ["combobox", "combobox", "option"],
    ["menu", "button", "menuitem"],
  ] as const)("a %s's list is drawn outside the dialog's box, above it, and a click there chooses", async (kind, trigger, item) => {
    const user = userEvent.setup();
    render(<Chooser kind={kind} />);
    const dialog = await screen.findByRole("dialog", { name: "Invite someone" });
    await user.click(within(dialog).getByRole(trigger, { name: "Role" }));
    const accountant = await screen.findByRole(item, { name: "Accountant" });
    const list = accountant.closest("[role=listbox], [role=menu]")!;
    expect(dialog).not.toContainElement(list as HTMLElement);
    expect(list.className).toMatch(/\bz-\[70\]/);
    expect(list.className).toMatch(/max-h-\[min\(18rem,var\(--popover-available-height\)\)\]/);
    await user.click(accountant);
    await waitFor(() => expect(screen.getByRole("status")).toHaveTextContent("Accountant"));
    expect(screen.getByRole("dialog", { name: "Invite someone" })).toBeInTheDocument();
  });
});
