// Messages that name another screen link to it: in an alert, a dialog's description,
// a field's error and a toast, and the link goes through the page's own navigation.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { codeMessage } from "@/notify/errors";
import { setNavigate, toast } from "@/notify/notify";
import { Toaster } from "@/notify/toaster";
import { resetToastsForTests } from "@/notify/toasts";
import { AlertDescription } from "@/kit/ui/alert";
import { FieldError } from "@/kit/form/layout";
import { NEEDS_PROTECTION } from "@/settings/sync/sync-setup";
import { SYNC_MESSAGES } from "@/page/sync-status";
import { WORDS as PAYROLL_WORDS } from "@/payroll/payroll-words";

afterEach(() => resetToastsForTests());

describe("a message naming another screen", () => {
  it.each([
    [codeMessage("PERIOD_LOCKED"), "Settings → Business", "/settings/business"],
    [codeMessage("MODULE_OFF"), "Settings → Features", "/settings/blocks"],
    [NEEDS_PROTECTION, "Settings → Backups", "/settings/backups"],
    [SYNC_MESSAGES.stale, "Settings → Your other devices", "/settings/sync"],
    [PAYROLL_WORDS.moduleOffHint, "Settings → Features", "/settings/blocks"],
    ["These figures don't balance. Ask your accountant to check the books (Accountant tools → Verify books).", "Accountant tools → Verify books", "/accountant/verify"],
  ])("%j links %s", (message, name, to) => {
    render(<AlertDescription>{message}</AlertDescription>);
    expect(screen.getByRole("link", { name })).toHaveAttribute("href", to);
    expect(screen.getByText((_, element) => element?.getAttribute("data-slot") === "alert-description")).toHaveTextContent(message);
  });

  it("links from a field's error too, and leaves a message naming no screen as text", () => {
    render(<FieldError messages={[codeMessage("MODULE_OFF")]} />);
    expect(screen.getByRole("link", { name: "Settings → Features" })).toBeInTheDocument();
    render(<FieldError messages={["Enter a name"]} />);
    expect(screen.getAllByRole("link")).toHaveLength(1);
  });

  it("links from a toast, through the page's navigation", () => {
    const navigate = vi.fn();
    setNavigate(navigate);
    render(<Toaster />);
    act(() => toast.warning("Set up backups first", { description: "Protect your books on this device in Settings → Backups." }));
    fireEvent.click(screen.getByRole("link", { name: "Settings → Backups" }));
    expect(navigate).toHaveBeenCalledWith("/settings/backups");
  });
});
