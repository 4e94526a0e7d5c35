import { afterEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { DbError } from "@/base/db-error";
import { ALL_GRANTS, methodOffered, resetClosedMethodsForTests } from "@/page/gate";
import { TileBoundary, useTileQuery } from "./tile";

const replies = vi.hoisted(() => new Map<string, () => Promise<unknown>>());
vi.mock("@/engine/client", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  db: new Proxy({}, { get: (_target, method: string) => () => replies.get(method)!() }),
}));

function Figure({ method }: { method: string }) {
  const read = useTileQuery<number>("moneyNow", method, [], true);
  if (read.isError) return null;
  return <p>{read.data === undefined ? "loading" : `value ${read.data}`}</p>;
}

function Broken(): never {
  throw new Error("drawing failed");
}

function renderTile(children: React.ReactNode) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(<QueryClientProvider client={client}>{children}</QueryClientProvider>);
}

const gate = { modules: {}, grants: ALL_GRANTS, grantsLoading: false, branchRestricted: false };

describe("a home card's failure", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    resetClosedMethodsForTests();
  });

  it("hides the card and logs the failure with the tile's name", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const failure = new DbError("The books are busy", "BUSY");
    replies.set("balances", () => Promise.reject(failure));
    const { container } = renderTile(<Figure method="balances" />);
    await waitFor(() => expect(container).toBeEmptyDOMElement());
    expect(logged).toHaveBeenCalledWith("moneyNow:", failure);
  });

  it("closes the gate quietly when the engine does not know the method", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    replies.set("counts", () => Promise.reject(new DbError("Unknown database request", "INVALID_INPUT")));
    const { container } = renderTile(<Figure method="counts" />);
    await waitFor(() => expect(container).toBeEmptyDOMElement());
    expect(logged).not.toHaveBeenCalled();
    expect(methodOffered("counts", gate)).toBe(false);
  });

  it("keeps the rest of the page when a card fails to draw", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    replies.set("monthlyTotals", () => Promise.resolve(7));
    renderTile(
      <>
        <TileBoundary tile="across">
          <Broken />
        </TileBoundary>
        <Figure method="monthlyTotals" />
      </>,
    );
    expect(await screen.findByText("value 7")).toBeInTheDocument();
    expect(logged).toHaveBeenCalledWith("across:", expect.objectContaining({ message: "drawing failed" }));
  });
});
