import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { configure, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import type { Dimension, DimensionValue, ReportScope } from "./dimensions";

// Dialogs render slowly while the whole suite shares the machine; give them room.
configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ answers: {} as Record<string, unknown> }));
vi.mock("@/engine/client", () => ({
  db: new Proxy(
    {},
    {
      get: (_, method: string) => async () => {
        if (!(method in engine.answers)) throw new Error("Unknown database request");
        const answer = engine.answers[method];
        if (answer instanceof Error) throw answer;
        return answer;
      },
    },
  ),
}));
vi.mock("@/device/businesses", () => ({ activeBusinessId: () => "biz1" }));

const { DimensionPicker, ReportScopeBar, useDimensions } = await import("./dimension-picker");

const dim = (id: string, kind: Dimension["kind"], code: string, extra: Partial<Dimension> = {}): Dimension => ({
  id,
  kind,
  code,
  name: id,
  archived: false,
  isDefault: false,
  ...extra,
});

const DIMENSIONS = [dim("Nairobi", "branch", "B1", { isDefault: true }), dim("Mombasa", "branch", "B2"), dim("Ops", "department", "D1"), dim("Old dept", "department", "D0", { archived: true })];

function setBook(dimensions: Dimension[], { on = true, scope = null as string[] | null } = {}) {
  engine.answers = { listModules: [{ id: "dimensions", enabled: on }], listDimensions: dimensions, branchScope: scope };
}

function wrap(ui: React.ReactNode) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(<QueryClientProvider client={client}>{ui}</QueryClientProvider>);
}

function Picker({ initial, onChange, ...props }: { initial?: DimensionValue; onChange?: (value: DimensionValue) => void; inherit?: boolean; autoDefault?: boolean }) {
  const [value, setValue] = useState<DimensionValue>(initial ?? { branch: null, department: null, project: null });
  return (
    <>
      <DimensionPicker
        {...props}
        value={value}
        onChange={(next) => {
          setValue(next);
          onChange?.(next);
        }}
      />
      <output>{JSON.stringify(value)}</output>
    </>
  );
}

describe("dimension picker", () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ["the module is off", DIMENSIONS, false],
    ["no dimension is active", [dim("Closed", "branch", "B1", { archived: true })], true],
  ])("renders nothing when %s", async (_, dimensions, on) => {
    setBook(dimensions, { on });
    wrap(<Picker autoDefault />);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(screen.queryByText("Track under")).toBeNull();
  });

  it("gives a new document the default branch and leaves departments empty", async () => {
    setBook(DIMENSIONS);
    wrap(<Picker autoDefault />);
    await waitFor(() => expect(screen.getByRole("status")).toHaveTextContent('{"branch":"Nairobi","department":null,"project":null}'));
    expect(screen.getByText("Track under")).toBeInTheDocument();
    expect(screen.getByText("Branch")).toBeInTheDocument();
    expect(screen.queryByText("Project")).toBeNull();
  });

  it("still offers the book's dimensions while the device is offline", async () => {
    setBook(DIMENSIONS);
    const offline = vi.spyOn(navigator, "onLine", "get").mockReturnValue(false);
    try {
      wrap(<Picker autoDefault />);
      await waitFor(() => expect(screen.getByRole("status")).toHaveTextContent('"branch":"Nairobi"'));
    } finally {
      offline.mockRestore();
    }
  });

  it("keeps showing an archived department until changed", async () => {
    setBook(DIMENSIONS);
    wrap(<Picker initial={{ branch: null, department: "Old dept", project: null }} />);
    expect(await screen.findByText("Old dept (archived)")).toBeInTheDocument();
  });

  it("remembers a chosen branch as the next new document's guess, unless it inherits", async () => {
    const user = userEvent.setup();
    setBook(DIMENSIONS);
    const first = wrap(<Picker />);
    await user.click(await screen.findByRole("combobox", { name: "Branch" }));
    await user.click(await screen.findByRole("option", { name: "Mombasa" }));
    expect(JSON.parse(localStorage.getItem("tavoro.dimensions.last:biz1")!)).toMatchObject({ branch: "Mombasa" });
    first.unmount();

    wrap(<Picker autoDefault />);
    await waitFor(() => expect(screen.getByRole("status")).toHaveTextContent('"branch":"Mombasa"'));
  });

  it("does not remember the choice of an inheriting picker, whose empty choice reads as the document", async () => {
    const user = userEvent.setup();
    setBook(DIMENSIONS);
    wrap(<Picker inherit />);
    expect(await screen.findAllByText("Same as document")).not.toHaveLength(0);
    await user.click(screen.getByRole("combobox", { name: "Branch" }));
    await user.click(await screen.findByRole("option", { name: "Mombasa" }));
    expect(localStorage.getItem("tavoro.dimensions.last:biz1")).toBeNull();
  });
});

function Facts() {
  const data = useDimensions();
  return (
    <>
      <output aria-label="facts">{JSON.stringify({ ready: data.ready, on: data.on, failed: data.error !== null, branches: data.active.branch.length })}</output>
      <button onClick={data.retry}>Read again</button>
    </>
  );
}

describe("dimensions data", () => {
  it("keeps the module on when the read fails, so the failure shows as one, and reads again on retry", async () => {
    const user = userEvent.setup();
    setBook(DIMENSIONS);
    engine.answers.listDimensions = Object.assign(new Error("The books could not be read."), { code: "UNAVAILABLE" });
    wrap(
      <>
        <Facts />
        <Picker autoDefault />
      </>,
    );
    const facts = screen.getByRole("status", { name: "facts" });
    await waitFor(() => expect(facts).toHaveTextContent('{"ready":true,"on":true,"failed":true,"branches":0}'));
    expect(screen.queryByText("Track under")).toBeNull();

    engine.answers.listDimensions = DIMENSIONS;
    await user.click(screen.getByRole("button", { name: "Read again" }));
    await waitFor(() => expect(facts).toHaveTextContent('{"ready":true,"on":true,"failed":false,"branches":2}'));
    // The picker that waited gives the new document its default branch once the list is read.
    await waitFor(() => expect(screen.getAllByRole("status")[1]).toHaveTextContent('"branch":"Nairobi"'));
  });
});

function Scope({ initial }: { initial: ReportScope }) {
  const [scope, setScope] = useState(initial);
  return <ReportScopeBar value={scope} onChange={setScope} />;
}

describe("report scope bar", () => {
  it("offers a restricted member no Everything and no split by branch", async () => {
    const user = userEvent.setup();
    setBook([...DIMENSIONS, dim("Roads", "project", "P1")], { scope: ["Mombasa"] });
    wrap(<Scope initial={{ filter: { kind: "branch", id: "Mombasa" }, split: null }} />);
    await user.click(await screen.findByRole("combobox", { name: "Show" }));
    expect(screen.queryByRole("option", { name: "Everything" })).toBeNull();
    expect(screen.getByRole("group", { name: "Branches" })).toBeInTheDocument();
    expect(screen.getByRole("option", { name: "Mombasa" })).toBeInTheDocument();
    expect(screen.queryByRole("option", { name: "Nairobi" })).toBeNull();
    expect(screen.getByRole("combobox", { name: "Show" })).toHaveTextContent("Branch: Mombasa");
    expect(screen.queryByText("Columns")).toBeNull();
  });

  it("offers everything, the splits and Clear to an unrestricted user", async () => {
    const user = userEvent.setup();
    setBook(DIMENSIONS);
    wrap(<Scope initial={{ filter: null, split: "department" }} />);
    await user.click(await screen.findByRole("combobox", { name: "Columns" }));
    expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual(["No columns", "By branch", "By department"]);
    await user.keyboard("{Escape}");
    await user.click(screen.getByRole("button", { name: "Clear" }));
    expect(screen.queryByRole("button", { name: "Clear" })).toBeNull();
  });
});
