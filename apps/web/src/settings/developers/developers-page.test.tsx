// Who may switch the developer settings on: only an Owner, only in cloud books.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import "@/kit/test/setup";

const book = vi.hoisted(() => ({
  record: { id: "book1abc", mode: "device" } as Record<string, unknown>,
  role: "owner",
}));
vi.mock("@/device/businesses", async (original) => ({
  ...(await original<typeof import("@/device/businesses")>()),
  activeBusiness: () => book.record,
}));
vi.mock("@/engine/hosts/cloud-tickets", () => ({
  cloudTicket: async () => "ticket",
  ticketClaims: () => ({ iat: 0, exp: 1, perms: [], role: book.role, sub: "u1" }),
}));
vi.mock("../frame/settings-frame", () => ({ SettingsFrame: ({ children }: { children: ReactNode }) => <main>{children}</main> }));
vi.mock("@/signin/step-up-dialog", () => ({ StepUpDialog: () => null }));

const { DevelopersPage } = await import("./developers-page");

function show() {
  render(
    <QueryClientProvider client={new QueryClient()}>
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
