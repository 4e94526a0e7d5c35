// What the endpoint sheet says when a challenge or test event does not go
// through: the endpoint's own "no" in its words, any other failure in the
// words every developer call uses, and nothing when the user closed the step-up.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { DbError } from "@/base/db-error";
import { toast } from "@/notify/notify";
import { dismissStepUp, useStepUpWaiting } from "@/signin/step-up";
import "@/kit/test/setup";
import { EndpointSheet } from "./endpoint-sheet";
import { SERVER_UNREACHABLE, type Endpoint, type WebhooksApi } from "@/developers/webhooks-api";

vi.mock("@/page/book-today", () => import("@/page/test/utc-book-today"));
vi.mock("@/notify/notify", () => ({ toast: { success: vi.fn(), error: vi.fn(), info: vi.fn(), dismiss: vi.fn() }, reportError: vi.fn() }));

const stepUp = { code: "STEP_UP_REQUIRED", message: "Confirm it's you" };

function StepUpCloser() {
  const waiting = useStepUpWaiting();
  if (waiting) queueMicrotask(dismissStepUp);
  return null;
}

async function press(status: Endpoint["status"], answer: () => Promise<unknown>): Promise<void> {
  vi.mocked(toast.error).mockClear();
  vi.mocked(toast.success).mockClear();
  const api = { test: vi.fn(answer), deliveries: vi.fn(async () => []) } as unknown as WebhooksApi;
  const endpoint: Endpoint = { id: "wh1", url: "https://hooks.example.com/x", types: ["*"], keyId: "k1", status };
  const view = render(
    <QueryClientProvider client={new QueryClient()}>
      <EndpointSheet api={api} endpoint={endpoint} onClose={() => {}} onSecret={() => {}} />
      <StepUpCloser />
    </QueryClientProvider>,
  );
  const button = await screen.findByRole("button", { name: status === "pending" ? "Send challenge" : "Send test event" });
  await userEvent.click(button);
  await waitFor(() => expect(button).toBeEnabled());
  await waitFor(() => expect(api.test).toHaveBeenCalled());
  view.unmount();
}

describe("an endpoint's challenge and test event", () => {
  it.each([
    ["a challenge the endpoint did not answer", "pending", async () => ({ verified: false }), "The endpoint didn't answer the challenge"],
    ["a challenge the server says failed", "pending", () => Promise.reject(new DbError("no answer", "CHALLENGE_FAILED")), "The endpoint didn't answer the challenge"],
    ["a challenge to an unreachable server", "pending", () => Promise.reject(new DbError(SERVER_UNREACHABLE, "UNAVAILABLE")), SERVER_UNREACHABLE],
    ["a test event not delivered", "active", async () => ({ delivered: false }), "Test event not delivered"],
    ["a test event to an unreachable server", "active", () => Promise.reject(new DbError(SERVER_UNREACHABLE, "UNAVAILABLE")), SERVER_UNREACHABLE],
    ["a test event after the session ended", "active", () => Promise.reject(new DbError("ended", "UNAUTHORIZED")), "Sign in again to keep working on these books."],
  ] as const)("%s", async (_, status, answer, words) => {
    await press(status, answer);
    expect(toast.error).toHaveBeenCalledExactlyOnceWith(words);
  });

  it("stays quiet when the user closes the step-up", async () => {
    await press("active", () => Promise.reject({ ...stepUp }));
    expect(toast.error).not.toHaveBeenCalled();
    expect(toast.success).not.toHaveBeenCalled();
  });
});
