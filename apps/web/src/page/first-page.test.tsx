import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { FIRST_PAGE_ROWS, useFirstPageFirst } from "./first-page";

const WHOLE = ["db", "things"] as const;

/** A read that answers when the test says so. */
function later<T>() {
  let answer!: (value: T) => void;
  let refuse!: (error: Error) => void;
  const promise = new Promise<T>((resolve, reject) => {
    answer = resolve;
    refuse = reject;
  });
  return { promise, answer, refuse };
}

function render(client: QueryClient, whole: () => Promise<number[]>, firstPage: (limit: number) => Promise<number[]>) {
  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  return renderHook(() => useFirstPageFirst({ queryKey: WHOLE, queryFn: whole }, firstPage), { wrapper });
}

const newClient = () => new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });

describe("useFirstPageFirst", () => {
  it("shows the first page until the whole list is here, and only the whole list counts as complete", async () => {
    const whole = later<number[]>();
    const firstPage = vi.fn(async () => [1, 2]);
    const view = render(newClient(), () => whole.promise, firstPage);
    expect(view.result.current).toMatchObject({ rows: undefined, pending: true, complete: false });
    await waitFor(() => expect(view.result.current.rows).toEqual([1, 2]));
    expect(view.result.current).toMatchObject({ pending: false, complete: false, failed: false });
    expect(firstPage).toHaveBeenCalledWith(FIRST_PAGE_ROWS);
    whole.answer([1, 2, 3, 4]);
    await waitFor(() => expect(view.result.current).toMatchObject({ rows: [1, 2, 3, 4], complete: true }));
  });

  it("leaves a refused first page out quietly and waits for the whole list", async () => {
    const whole = later<number[]>();
    const first = later<number[]>();
    const view = render(newClient(), () => whole.promise, () => first.promise);
    first.refuse(new Error("Check the fields"));
    await waitFor(() => expect(view.result.current.pending).toBe(true));
    expect(view.result.current).toMatchObject({ rows: undefined, failed: false });
    whole.answer([7]);
    await waitFor(() => expect(view.result.current).toMatchObject({ rows: [7], complete: true, pending: false }));
  });

  it("asks for no first page when the whole list is already read", async () => {
    const client = newClient();
    client.setQueryData(WHOLE, [5, 6]);
    const firstPage = vi.fn(async () => [5]);
    const view = render(client, async () => [5, 6], firstPage);
    expect(view.result.current).toMatchObject({ rows: [5, 6], complete: true });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(firstPage).not.toHaveBeenCalled();
  });

  it("keeps the first page on screen when the whole list fails, and says it failed", async () => {
    const whole = later<number[]>();
    const view = render(newClient(), () => whole.promise, async () => [1]);
    await waitFor(() => expect(view.result.current.rows).toEqual([1]));
    whole.refuse(new Error("The book could not be read"));
    await waitFor(() => expect(view.result.current.failed).toBe(true));
    expect(view.result.current).toMatchObject({ rows: [1], complete: false });
  });
});
