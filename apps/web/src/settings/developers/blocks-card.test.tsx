// The installed blocks as a developer reads them, and a block file taken from disk:
// refused when it is no block, else opened in the extensions' add sheet.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { ExtSummary } from "@/ext-common/summary";
import { FrameProvider } from "@/page/frame-context";
import { testFrame } from "@/page/test/screens";
import "@/kit/test/setup";

const engine = vi.hoisted(() => ({ list: [] as unknown[], toasts: [] as string[] }));
vi.mock("@/engine/client", async (original) => ({
  ...(await original<object>()),
  db: { extList: async () => engine.list, extInspect: () => new Promise(() => {}) },
}));
vi.mock("@/notify/notify", () => ({ toast: { success: () => {}, error: (text: string) => engine.toasts.push(text) } }));
const { BlocksCard } = await import("./blocks-card");

const type = (name: string) => ({ type: name, one: name, many: name, canView: true, canEdit: true });
const block = (id: string, name: string, enabled: boolean, uninstalled: boolean, types: string[]) =>
  ({ id, name, version: "1.2.0", enabled, uninstalled, records: types.map(type) }) as unknown as ExtSummary;

function show(manage: boolean) {
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <FrameProvider value={testFrame("2026-05-20", () => true)}>
        <BlocksCard manage={manage} />
      </FrameProvider>
    </QueryClientProvider>,
  );
}

const pick = (text: string, name = "fleet.tblock") =>
  fireEvent.change(screen.getByLabelText("Package file"), { target: { files: [new File([text], name, { type: "application/json" })] } });

describe("Installed blocks", () => {
  it("names each block's release, its record types and whether it is on, off or removed", async () => {
    engine.list = [
      block("x.fleet", "Fleet", true, false, ["x.fleet.trip", "x.fleet.vehicle"]),
      block("x.farm", "Farm", false, false, ["x.farm.plot"]),
      block("x.old", "Old", true, true, []),
    ];
    show(false);
    const rows = await screen.findAllByText(/@1\.2\.0$/);
    expect(rows.map((row) => row.textContent)).toEqual(["x.fleet@1.2.0", "x.farm@1.2.0", "x.old@1.2.0"]);
    const row = (id: string) => within(document.querySelector(`[data-block="${id}"]`) as HTMLElement);
    expect(row("x.fleet").getByText("x.fleet.trip, x.fleet.vehicle")).toBeTruthy();
    for (const [id, badge] of [["x.fleet", "On"], ["x.farm", "Off"], ["x.old", "Removed"]] as const) expect(row(id).getByText(badge, { exact: true })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Add from file" })).toBeNull();
  });

  it("says so when nothing is installed, and refuses a file that is no block", async () => {
    engine.list = [];
    engine.toasts.length = 0;
    show(true);
    await screen.findByText("No blocks installed");
    pick('{"hello":1}', "notes.json");
    await waitFor(() => expect(engine.toasts).toEqual(["This isn't a Tavoro block file (.tblock)."]));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("opens the add sheet for a block file", async () => {
    engine.list = [];
    show(true);
    await screen.findByText("No blocks installed");
    pick(JSON.stringify({ format: 1, manifest: { id: "x.fleet", name: "Fleet" } }));
    expect(await screen.findByRole("dialog", { name: "Add Fleet" })).toBeTruthy();
  });
});
