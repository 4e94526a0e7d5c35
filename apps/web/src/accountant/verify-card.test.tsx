// What Verify books says of the engine's answer: a whole chain, a break named by its
// entry number and the engine's reason as plain text, and a failed call that leaves no
// result behind but the error toast.
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DbError } from "@/base/db-error";
import { db } from "@/engine/client";
import { reportError } from "@/notify/notify";
import "@/kit/test/setup";
import { VerifyCard } from "./verify-card";

vi.mock("@/notify/notify", () => ({ toast: { success: vi.fn(), error: vi.fn(), info: vi.fn(), dismiss: vi.fn() }, reportError: vi.fn() }));
vi.mock("@/engine/client", () => ({ db: { verifyChain: vi.fn() } }));

const verifyChain = vi.mocked(db.verifyChain);

afterEach(() => {
  verifyChain.mockReset();
  vi.mocked(reportError).mockClear();
});

describe("Verify books", () => {
  it.each([
    [{ ok: true }, "All entries check out."],
    [
      { ok: false, brokenAtSeq: 12, reason: "hash of <entry 12> does not match & was changed" },
      "The chain breaks at entry #12: hash of <entry 12> does not match & was changed. Restore your latest backup and contact support.",
    ],
  ])("answers %j in words", async (answer, words) => {
    verifyChain.mockResolvedValue(answer);
    render(<VerifyCard />);
    await userEvent.click(screen.getByRole("button", { name: "Verify my books" }));
    expect(await screen.findByText(words)).toBeInTheDocument();
  });

  it("waits disabled while checking, and a failed call shows the toast and no result", async () => {
    let fail: (error: unknown) => void = () => {};
    verifyChain.mockReturnValue(new Promise((_, reject) => (fail = reject)));
    render(<VerifyCard />);
    await userEvent.click(screen.getByRole("button", { name: "Verify my books" }));
    const busy = await screen.findByRole("button", { name: "Checking every entry…" });
    expect(busy).toBeDisabled();
    const error = new DbError("disk unreadable", "IO");
    fail(error);
    await waitFor(() => expect(screen.getByRole("button", { name: "Verify my books" })).toBeEnabled());
    expect(reportError).toHaveBeenCalledWith(error, expect.objectContaining({ source: "operation" }));
    expect(screen.queryByText(/All entries check out|breaks at entry/)).toBeNull();
  });
});
