// The data grid: virtual rows on a long list, sorting, keyboard paging, search with no
// matches, and clicks on a row's own buttons.
import { useState } from "react";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { setWindowWidth } from "../test/setup";
import { createGridColumnHelper, useDataGrid } from "./columns";
import { DataGrid, SEARCH_DEBOUNCE_MS } from "./data-grid";

interface Entry {
  id: string;
  memo: string;
  amount: number;
}

const helper = createGridColumnHelper<Entry>();
const columns = [
  helper.accessor("memo", { header: "Memo", sortingFn: "alphanumeric", meta: { truncate: true } }),
  helper.accessor("amount", { header: "Amount", sortingFn: "basic", meta: { align: "right" } }),
  helper.display({
    id: "actions",
    header: "Actions",
    cell: ({ row }) => (
      <button type="button" onClick={() => reversed.push(row.id)}>
        Reverse
      </button>
    ),
  }),
];
let reversed: string[] = [];

function entries(count: number): Entry[] {
  return Array.from({ length: count }, (_, i) => ({ id: `e${i}`, memo: `Entry ${i}`, amount: (i * 37) % 1000 }));
}

function Grid({ data, height, onRowActivate }: { data: Entry[]; height?: number; onRowActivate?: (id: string) => void }) {
  const table = useDataGrid({ data, columns, getRowId: (row) => row.id });
  return <DataGrid table={table} label="Entries" height={height} onRowActivate={(row) => onRowActivate?.(row.id)} cards="never" />;
}

// jsdom lays nothing out: give the scroll area the size a browser would.
function sizeScrollArea(height: number) {
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return this.dataset.slot === "data-grid-scroll" ? height : 0;
  });
}

const dataRows = () => screen.getAllByRole("row").filter((row) => row.hasAttribute("data-row-index"));

beforeEach(() => {
  reversed = [];
  setWindowWidth(1280);
});
afterEach(() => vi.restoreAllMocks());

describe("DataGrid", () => {
  it("renders only the rows in view and 10 beyond on a list of 10,000", () => {
    sizeScrollArea(410);
    render(<Grid data={entries(10_000)} height={410} />);
    const rows = dataRows();
    // 10 rows of 41 pixels fit, plus 10 overscan below.
    expect(rows.length).toBeGreaterThanOrEqual(10);
    expect(rows.length).toBeLessThanOrEqual(21);
    expect(rows[0]).toHaveAttribute("aria-rowindex", "2");
    expect(screen.getByRole("table")).toHaveAttribute("aria-rowcount", "10001");
    expect(screen.getByText("10,000 rows")).toBeInTheDocument();
    // A long list on a busy machine; the point is the row count, not the time.
  }, 15_000);

  it("sorts by a header and says so", async () => {
    const user = userEvent.setup();
    sizeScrollArea(400);
    render(<Grid data={entries(200)} />);
    const header = screen.getByRole("columnheader", { name: /Amount/ });
    expect(header).toHaveAttribute("aria-sort", "none");
    // Numbers sort largest first on the first click.
    await user.click(within(header).getByRole("button"));
    expect(header).toHaveAttribute("aria-sort", "descending");
    expect(within(header).getByText(", sorted descending")).toBeInTheDocument();
    expect(within(dataRows()[0]!).getByText("999")).toBeInTheDocument();
    await user.click(within(header).getByRole("button"));
    expect(header).toHaveAttribute("aria-sort", "ascending");
    expect(within(dataRows()[0]!).getByText("0")).toBeInTheDocument();
  });

  it("pages by the rows that fit less one, and activates with Enter", async () => {
    const user = userEvent.setup();
    sizeScrollArea(400);
    const activated: string[] = [];
    render(<Grid data={entries(100)} height={400} onRowActivate={(id) => activated.push(id)} />);
    const first = dataRows()[0]!;
    expect(first).toHaveAttribute("tabindex", "0");
    act(() => first.focus());
    await user.keyboard("{PageDown}");
    expect(document.activeElement).toHaveAttribute("data-row-index", "8");
    await user.keyboard("{ArrowDown}{ArrowUp}{ArrowUp}");
    expect(document.activeElement).toHaveAttribute("data-row-index", "7");
    await user.keyboard("{Home}{Enter}");
    expect(activated).toEqual(["e0"]);
  });

  it("tells a search with no matches apart from an empty list", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      sizeScrollArea(400);
      render(<Grid data={entries(5)} />);
      fireEvent.change(screen.getByRole("searchbox", { name: "Search Entries" }), { target: { value: "nothing like this" } });
      expect(dataRows()).toHaveLength(5);
      act(() => vi.advanceTimersByTime(SEARCH_DEBOUNCE_MS));
      expect(screen.getByText("No rows match your search.")).toBeInTheDocument();
      expect(screen.getByText("0 rows")).toBeInTheDocument();
    } finally {
      vi.useRealTimers();
    }
    render(<Grid data={[]} />);
    expect(screen.getByText("Nothing here yet.")).toBeInTheDocument();
  });

  it("leaves a click on a row's button to the button", async () => {
    const user = userEvent.setup();
    sizeScrollArea(400);
    const activated: string[] = [];
    render(<Grid data={entries(3)} onRowActivate={(id) => activated.push(id)} />);
    await user.click(within(dataRows()[1]!).getByRole("button", { name: "Reverse" }));
    expect(reversed).toEqual(["e1"]);
    expect(activated).toEqual([]);
    await user.click(within(dataRows()[2]!).getByText("Entry 2"));
    expect(activated).toEqual(["e2"]);
  });

  it("keeps what a row's own controls hold when the screen makes its columns again", async () => {
    function Note({ id }: { id: string }) {
      const [text, setText] = useState("");
      return <input aria-label={`Note for ${id}`} value={text} onChange={(event) => setText(event.target.value)} />;
    }
    // Each render makes new columns, as a screen does when a pick or a write changes them.
    function Remade({ data, tick }: { data: Entry[]; tick: number }) {
      const remade = [helper.accessor("memo", { header: `Memo ${tick}` }), helper.display({ id: "note", header: "Note", cell: ({ row }) => <Note id={row.id} /> })];
      const table = useDataGrid({ data, columns: remade, getRowId: (row) => row.id });
      return <DataGrid table={table} label="Entries" height={410} cards="never" />;
    }
    sizeScrollArea(410);
    const view = render(<Remade data={entries(2)} tick={1} />);
    await userEvent.setup().type(screen.getByLabelText("Note for e1"), "paid in cash");
    view.rerender(<Remade data={entries(2)} tick={2} />);
    expect(screen.getByText("Memo 2")).toBeInTheDocument();
    expect(screen.getByLabelText("Note for e1")).toHaveValue("paid in cash");
  });
});
