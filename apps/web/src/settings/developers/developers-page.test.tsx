// Who may switch the developer settings on (only an Owner, only in cloud
// books), and that a key is offered only once the book's kind is known.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { CloudApiError } from "@/online/errors";
import "@/kit/test/setup";

const book = vi.hoisted(() => ({
  record: { id: "book1abc", mode: "device" } as Record<string, unknown>,
  role: "owner",
  practiceBooks: (): Promise<unknown[]> => Promise.resolve([]),
}));
vi.mock("@/page/book-today", () => import("@/page/test/utc-book-today"));
vi.mock("@/device/businesses", async (original) => ({
  ...(await original<typeof import("@/device/businesses")>()),
  activeBusiness: () => book.record,
}));
vi.mock("@/engine/hosts/cloud-tickets", () => ({
  cloudTicket: async () => "ticket",
  ticketClaims: () => ({ iat: 0, exp: 1, perms: ["api.manage"], role: book.role, sub: "u1" }),
}));
vi.mock("@/developers/developer-api", async (original) => {
  const real = await original<typeof import("@/developers/developer-api")>();
  return { ...real, developerApi: { ...real.developerApi, listKeys: async () => [], practiceBooks: () => book.practiceBooks() } };
});
vi.mock("./webhooks-card", () => ({ WebhooksCard: () => null }));
vi.mock("./practice-card", async (original) => ({ ...(await original<object>()), PracticeCard: () => null }));
vi.mock("../frame/settings-frame", () => ({ SettingsFrame: ({ children }: { children: ReactNode }) => <main>{children}</main> }));
vi.mock("@/signin/step-up-dialog", () => ({ StepUpDialog: () => null }));

vi.mock("./blocks-card", () => ({ BlocksCard: () => null }));
const { DevelopersPage } = await import("./developers-page");

function show() {
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <DevelopersPage />
    </QueryClientProvider>,
  );
}

describe("the For developers switch", () => {
  it.each([
    ["a device book", { id: "book1abc", mode: "device" }, "owner", "Needs a cloud book"],
    ["a cloud book's Admin", { id: "book2abc", mode: "cloud", bookId: "book2abc", serverUrl: "https://b.example" }, "admin", "Only an owner can switch this on"],
  ])("is off for %s", async (_, record, role, reason) => {
    book.record = record;
    book.role = role;
    show();
    await screen.findByText(reason);
    expect(screen.getByRole("switch", { name: "For developers" })).toBeDisabled();
    expect(screen.queryByText("API keys")).toBeNull();
  });

  it("is open to a cloud book's Owner", async () => {
    book.record = { id: "book3abc", mode: "cloud", bookId: "book3abc", serverUrl: "https://b.example" };
    book.role = "owner";
    show();
    await waitFor(() => expect(screen.getByRole("switch", { name: "For developers" })).toBeEnabled());
  });
});

describe("Create key", () => {
  const CLOUD = { id: "book4abc", mode: "cloud", bookId: "book4abc", serverUrl: "https://b.example" };

  it.each([
    ["off while the practice list loads", () => new Promise<unknown[]>(() => {}), true],
    ["off when the practice list could not be read", () => Promise.reject(new CloudApiError("UNAVAILABLE", "Cannot reach Tavoro Cloud.", 0)), true],
    ["on in a book its organisation lists as practice", async () => [{ bookId: "book4abc", name: "Practice book", serverUrl: "https://b.example" }], false],
    ["on in a live book", async () => [{ bookId: "other", name: "Practice book", serverUrl: "https://b.example" }], false],
  ])("is %s", async (_, practiceBooks, disabled) => {
    book.record = CLOUD;
    book.role = "owner";
    book.practiceBooks = practiceBooks;
    localStorage.setItem("tavoro.developers:book4abc", "on");
    show();
    await screen.findByText("No API keys yet");
    const create = screen.getByRole("button", { name: "Create key" });
    if (disabled) expect(create).toBeDisabled();
    else await waitFor(() => expect(create).toBeEnabled());
  });

  it("shows why the book's kind is unknown when the lookup fails", async () => {
    book.record = CLOUD;
    book.practiceBooks = () => Promise.reject(new CloudApiError("UNAVAILABLE", "Cannot reach Tavoro Cloud.", 0));
    localStorage.setItem("tavoro.developers:book4abc", "on");
    show();
    await screen.findByText("Cannot reach Tavoro Cloud.");
    expect(screen.getByRole("button", { name: "Create key" })).toBeDisabled();
  });
});
