import { QueryClientProvider } from "@tanstack/react-query";
import { configure, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { DbError } from "@/base/db-error";
import { queryClient } from "@/engine/query-client";
// The dialog primitives ask the page for CSS support and its width.
import "@/kit/test/setup";
import { budgetFamilies, type Budget } from "../budget-model";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>> }));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
vi.mock("@/engine/client", () => ({ db: new Proxy({}, { get: (_, method: string) => engine.db[method] }) }));

const { CreateBudgetDialog } = await import("./create-dialog");

const version = (id: string, year: number, status: Budget["status"], v = 1): Budget => ({
  id,
  familyId: "fam",
  name: "Plan",
  year,
  version: v,
  versionSeries: "",
  approvalEpoch: status === "approved" ? 1 : 0,
  status,
  fiscalStart: "07-01",
  lines: [],
  note: null,
});

function open(list: Budget[]) {
  const onCreated = vi.fn();
  const onClose = vi.fn();
  render(
    <QueryClientProvider client={queryClient}>
      <CreateBudgetDialog families={budgetFamilies(list)} currentYear={2025} fiscalYearStart="07-01" onClose={onClose} onCreated={onCreated} />
    </QueryClientProvider>,
  );
  return { onCreated, onClose };
}

describe("the new budget dialog", () => {
  it("starts from last year's approved budget with the change in basis points, and opens what the engine made", async () => {
    engine.db.createBudget = vi.fn(async () => version("new", 2025, "draft"));
    const { onCreated, onClose } = open([version("old1", 2024, "approved"), version("old2", 2024, "draft", 2)]);
    expect(screen.getByRole("combobox", { name: "Financial year" }).textContent).toContain("FY 2025/26");
    expect((screen.getByRole("radio", { name: "Last year's budget" }) as HTMLInputElement).checked).toBe(true);
    await userEvent.type(screen.getByLabelText("Change"), "12.5 %");
    await userEvent.click(screen.getByRole("button", { name: "Create budget" }));
    await waitFor(() => expect(onCreated).toHaveBeenCalledWith("new"));
    expect(onClose).toHaveBeenCalled();
    expect(engine.db.createBudget).toHaveBeenCalledWith({
      name: "Operating budget",
      year: 2025,
      fromActuals: false,
      changeBps: 1_250,
      branch: null,
      fromBudget: "old1",
    });
  });

  it("shows the engine's refusal inside the dialog and keeps what was typed", async () => {
    engine.db.createBudget = vi.fn(async () => {
      throw new DbError("No company", "INVALID_INPUT");
    });
    const { onCreated } = open([]);
    expect((screen.getByRole("radio", { name: "Last year's budget" }) as HTMLInputElement).disabled).toBe(true);
    await userEvent.click(screen.getByRole("radio", { name: "Blank" }));
    expect(screen.queryByLabelText("Change")).toBeNull();
    await userEvent.clear(screen.getByLabelText("Name"));
    await userEvent.click(screen.getByRole("button", { name: "Create budget" }));
    await screen.findByText("Enter a name.");
    expect(engine.db.createBudget).not.toHaveBeenCalled();
    await userEvent.type(screen.getByLabelText("Name"), "Lean year");
    await userEvent.click(screen.getByRole("button", { name: "Create budget" }));
    await screen.findByText("No company.");
    expect(engine.db.createBudget).toHaveBeenCalledWith(expect.objectContaining({ name: "Lean year", fromActuals: false, changeBps: 0, fromBudget: null }));
    expect(onCreated).not.toHaveBeenCalled();
    expect((screen.getByLabelText("Name") as HTMLInputElement).value).toBe("Lean year");
  });
});
