// Joining a team and accepting an invitation, with the web service stubbed at the fetch boundary.
import { QueryClientProvider } from "@tanstack/react-query";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { queryClient } from "@/engine/query-client";
import "@/kit/test/setup";
import { InvitePage, INVITE_TOKEN_KEY } from "./invite-page";
import { JoinTeamDialog } from "./join-team";
import { staffMessage } from "./staff-recovery-page";
import { AuthError } from "@/signin/auth-client";
import { businessStore } from "@/device/businesses";
import { openBusiness } from "./open-business";

vi.mock("./open-business", async (original) => ({
  ...(await original<typeof import("./open-business")>()),
  openBusiness: vi.fn(async () => {}),
}));

type Reply = { status?: number; body?: unknown };
let replies: Record<string, Reply>;
let sent: { path: string; body: unknown }[];

beforeEach(() => {
  replies = {
    "/api/auth/get-session": {
      body: { user: { id: "u1", email: "otieno@example.com", name: "Otieno", twoFactorEnabled: true }, session: { id: "s" } },
    },
  };
  sent = [];
  queryClient.clear();
  sessionStorage.clear();
  vi.stubGlobal(
    "fetch",
    vi.fn(async (input: string, init?: RequestInit) => {
      const path = new URL(input).pathname;
      sent.push({ path, body: init?.body ? JSON.parse(init.body as string) : undefined });
      const reply = replies[path] ?? { status: 404, body: {} };
      return new Response(JSON.stringify(reply.body ?? {}), { status: reply.status ?? 200 });
    }),
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
  window.history.replaceState(null, "", "/");
});

function wrap(node: ReactNode) {
  return render(<QueryClientProvider client={queryClient}>{node}</QueryClientProvider>);
}

describe("join a team", () => {
  it("refuses a pasted invite link from another site", async () => {
    replies["/api/cloud/books"] = { body: { books: [] } };
    wrap(<JoinTeamDialog open onClose={() => {}} />);
    const field = await screen.findByLabelText("Invite link");
    expect(screen.getByText("No team for otieno@example.com yet.")).toBeVisible();
    fireEvent.change(field, { target: { value: `https://evil.example/cloud/invite#${"a".repeat(64)}` } });
    fireEvent.click(screen.getByRole("button", { name: "Open" }));
    expect(await screen.findByText("That isn't a Tavoro invite link.")).toBeVisible();
    expect(window.location.pathname).toBe("/");
  });

  it("says it couldn't reach the team when the list fails", async () => {
    replies["/api/cloud/books"] = { status: 503, body: {} };
    wrap(<JoinTeamDialog open onClose={() => {}} />);
    expect(await screen.findByText("Couldn't reach your team. Try again.")).toBeVisible();
  });
});

describe("accepting an invitation", () => {
  const token = "C".repeat(64);

  it("takes the token out of the address, sends it once in lower case, and drops it after use", async () => {
    window.history.replaceState(null, "", `/cloud/invite#${token}`);
    replies["/api/cloud/invites/accept"] = { body: { orgId: "org-1", role: "Accountant" } };
    wrap(<InvitePage />);
    expect(window.location.hash).toBe("");
    expect(await screen.findByText("You joined as Accountant")).toBeVisible();
    expect(sent.filter((s) => s.path === "/api/cloud/invites/accept").map((s) => s.body)).toEqual([
      { token: token.toLowerCase() },
    ]);
    expect(sessionStorage.getItem(INVITE_TOKEN_KEY)).toBeNull();
  });

  // On a device that had no books, the set-up wizard is no way into the team's books.
  it("opens the books joined from the service's list when this device has none of them", async () => {
    window.history.replaceState(null, "", `/cloud/invite#${token}`);
    replies["/api/cloud/invites/accept"] = { body: { orgId: "org_7f3a", bookId: "org1book9", role: "Employee" } };
    replies["/api/cloud/books"] = {
      body: { books: [{ bookId: "org1book9", name: "Duka Ltd", serverUrl: "https://books.example.com", status: "active" }] },
    };
    const register = vi
      .spyOn(businessStore, "registerCloud")
      .mockImplementation((input) => ({ id: "b-joined", mode: "cloud", ...input }) as ReturnType<typeof businessStore.registerCloud>);
    wrap(<InvitePage />);
    fireEvent.click(await screen.findByRole("button", { name: "Go to my books" }));
    await waitFor(() => expect(openBusiness).toHaveBeenCalledWith("b-joined"));
    expect(register).toHaveBeenCalledWith({ bookId: "org1book9", serverUrl: "https://books.example.com", name: "Duka Ltd" });
    register.mockRestore();
  });

  it.each([
    ["EMAIL_MISMATCH", "This invitation is for another email", true],
    ["INVITE_UNAVAILABLE", "This invitation can't be used", false],
    ["SOMETHING_ELSE", "Couldn't join just now", true],
  ])("%s shows %j (token kept: %s)", async (code, title, kept) => {
    window.history.replaceState(null, "", `/cloud/invite#${token}`);
    replies["/api/cloud/invites/accept"] = { status: 400, body: { code } };
    wrap(<InvitePage />);
    expect(await screen.findByRole("heading", { name: title })).toBeVisible();
    await waitFor(() => expect(sessionStorage.getItem(INVITE_TOKEN_KEY) !== null).toBe(kept));
  });

  it("says the link is incomplete without a token", () => {
    window.history.replaceState(null, "", "/cloud/invite#abc");
    wrap(<InvitePage />);
    expect(screen.getByRole("heading", { name: "This invitation link is incomplete" })).toBeVisible();
  });
});

describe("staff console texts", () => {
  it.each([
    [new AuthError("NOT_FOUND", 404), "Not found"],
    [new AuthError("SECOND_FACTOR_SETUP", 403), "Turn on two-step sign-in to use staff tools."],
    [new AuthError("OFFLINE", 0), "Can't reach Tavoro. Check your connection."],
    [new AuthError("CONFLICT", 409, "A change is already waiting for this account."), "A change is already waiting for this account."],
    [new AuthError("FAILED", 500), "Try again in a minute."],
  ])("%s → %j", (error, text) => {
    expect(staffMessage(error)).toBe(text);
  });
});
