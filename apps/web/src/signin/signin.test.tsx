// The sign-in pages against the web service stubbed at the fetch boundary.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { queryClient } from "@/engine/query-client";
import "@/kit/test/setup";
import { AuthError, createAuthClient } from "./auth-client";
import {
  chromeIntent,
  cleanCode,
  companyMessage,
  continueTarget,
  emailMessage,
  handoffSearch,
  proofCode,
  readRedirect,
  refusalScreen,
  safeNext,
  signinNotice,
  twoStepMessage,
} from "./rules";
import { groupsOfFour, totpSecret } from "./two-step";
import { guarded, isStepUpCancelled } from "./step-up";

const router = vi.hoisted(() => ({ search: {} as Record<string, unknown>, navigate: vi.fn() }));
vi.mock("@tanstack/react-router", () => ({
  useSearch: () => router.search,
  useNavigate: () => router.navigate,
}));

const { NativeHandoffPage } = await import("./native-page");
const { VerifyPage } = await import("./verify-page");
const { StepUpDialog } = await import("./step-up-dialog");

type Reply = { status?: number; body?: unknown } | "drop";
let replies: Record<string, Reply>;
let sent: { path: string; body: unknown }[];

function stubService() {
  vi.stubGlobal(
    "fetch",
    vi.fn(async (input: string, init?: RequestInit) => {
      const path = new URL(input).pathname;
      sent.push({ path, body: init?.body ? JSON.parse(init.body as string) : undefined });
      const reply = replies[path] ?? { status: 404, body: {} };
      if (reply === "drop") throw new TypeError("Failed to fetch");
      return new Response(JSON.stringify(reply.body ?? {}), { status: reply.status ?? 200 });
    }),
  );
}

const signedIn = (twoFactorEnabled = false) => ({
  body: {
    user: { id: "u1", email: "wanjiku@example.com", name: "Wanjiku", twoFactorEnabled },
    session: { id: "s1", createdAt: "2026-12-17T08:00:00Z" },
  },
});

function wrap(node: ReactNode) {
  return render(<QueryClientProvider client={queryClient}>{node}</QueryClientProvider>);
}

beforeEach(() => {
  replies = {};
  sent = [];
  router.search = {};
  router.navigate.mockReset();
  queryClient.clear();
  stubService();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("hand-off link", () => {
  const challenge = "a".repeat(43);
  it.each([
    [{ challenge: "a".repeat(42), redirect: "loopback:53682" }],
    [{ challenge, redirect: "loopback:80" }],
    [{ challenge, redirect: "loopback:05368" }],
    [{ challenge, redirect: "loopback:536820" }],
    [{ challenge: `${"a".repeat(42)}!`, redirect: "applink" }],
    [{ redirect: "applink" }],
  ])("%j shows the expired text", (raw) => {
    router.search = raw;
    wrap(<NativeHandoffPage />);
    expect(screen.getByText("This sign-in link has expired. Start again from the Tavoro app.")).toBeVisible();
  });

  it("keeps a 43-character challenge with a loopback port or the app link", () => {
    expect(handoffSearch({ challenge, redirect: "loopback:53682" })).toEqual({ challenge, redirect: "loopback:53682" });
    expect(handoffSearch({ challenge, redirect: "applink", extra: "x" })).toEqual({ challenge, redirect: "applink" });
    expect(handoffSearch({ done: "1", challenge })).toEqual({ done: "1" });
  });

  it.each([
    ["http://127.0.0.1:53682/cb?code=x", "loopback:53682", true],
    ["http://127.0.0.1:53683/cb?code=x", "loopback:53682", false],
    ["http://localhost:53682/cb?code=x", "loopback:53682", false],
    ["https://127.0.0.1:53682/cb?code=x", "loopback:53682", false],
    ["http://evil@127.0.0.1:53682/cb", "loopback:53682", false],
    ["https://app.tavoro.example/native/cb?code=x", "applink", true],
    ["https://evil.example/native/cb?code=x", "applink", false],
    ["javascript:alert(1)", "applink", false],
  ])("Continue as follows %s for %s: %s", (url, redirect, followed) => {
    const target = readRedirect(redirect);
    expect(target).not.toBeNull();
    expect(continueTarget(url, target!, "https://app.tavoro.example") !== null).toBe(followed);
  });

  it("refuses a foreign address from the service and stays on the page", async () => {
    router.search = { challenge, redirect: "loopback:53682", extra: "dropped" };
    replies["/api/auth/get-session"] = signedIn();
    replies["/api/native-auth/code"] = { body: { url: "https://evil.example/cb?code=stolen" } };
    const before = window.location.href;
    wrap(<NativeHandoffPage />);
    fireEvent.click(await screen.findByRole("button", { name: "Continue as wanjiku@example.com" }));
    expect(await screen.findByText("Go back to the Tavoro app and try again.")).toBeVisible();
    expect(sent.find((s) => s.path === "/api/native-auth/code")?.body).toEqual({ challenge, redirect: "loopback:53682" });
    expect(window.location.href).toBe(before);
  });
});

describe("two-step code page", () => {
  it.each(["123 456", "123-456", " 123456 "])("sends %j as six digits and goes on to next", async (typed) => {
    router.search = { next: "/settings/team" };
    replies["/api/auth/two-factor/verify-totp"] = { body: {} };
    wrap(<VerifyPage />);
    fireEvent.change(screen.getByLabelText("Code from your app"), { target: { value: typed } });
    fireEvent.click(screen.getByRole("button", { name: "Verify" }));
    await waitFor(() => expect(router.navigate).toHaveBeenCalledWith({ href: "/settings/team" }));
    expect(sent.find((s) => s.path === "/api/auth/two-factor/verify-totp")?.body).toEqual({ code: "123456" });
  });

  it.each([
    ["//evil.example/x", "/"],
    ["/x\\y", "/"],
    ["https://evil.example", "/"],
    [undefined, "/"],
    ["/invoices?tab=2", "/invoices?tab=2"],
  ])("next %j goes to %j", (next, to) => {
    expect(safeNext(next)).toBe(to);
  });

  it("takes a recovery code of 64 characters, not 65", async () => {
    const user = userEvent.setup();
    wrap(<VerifyPage />);
    await user.click(screen.getByRole("button", { name: "Use a recovery code" }));
    const field = screen.getByLabelText("Recovery code") as HTMLInputElement;
    await user.type(field, "x".repeat(65));
    expect(field.value).toHaveLength(64);
  });

  it("shows the sign-in methods again once the sign-in has ended", async () => {
    replies["/api/auth/two-factor/verify-totp"] = { status: 401, body: { code: "INVALID_TWO_FACTOR_COOKIE" } };
    wrap(<VerifyPage />);
    fireEvent.change(screen.getByLabelText("Code from your app"), { target: { value: "123456" } });
    fireEvent.click(screen.getByRole("button", { name: "Verify" }));
    expect(await screen.findByText("This sign-in timed out. Sign in again.")).toBeVisible();
    expect(screen.queryByRole("button", { name: "Verify" })).toBeNull();
  });
});

describe("failures of the service", () => {
  const client = createAuthClient();
  it.each([
    [{ status: 401, body: {} }, "FAILED", "That didn't work. Try again."],
    [{ status: 429, body: {} }, "TOO_MANY", "Too many tries. Wait a minute and try again."],
    [{ status: 500, body: { error: "boom" } }, "FAILED", "That didn't work. Try again."],
    [{ status: 400, body: { code: "INVALID_CODE" } }, "INVALID_CODE", "That code didn't work. Check the time on your phone and try again."],
    ["drop" as const, "OFFLINE", "You're offline. Connect and try again."],
  ])("%j → %s", async (reply, code, text) => {
    replies["/api/auth/two-factor/verify-totp"] = reply;
    const error = (await client.verifyTotp("123456").catch((e: unknown) => e)) as AuthError;
    expect(error.code).toBe(code);
    expect(twoStepMessage(error.code)).toBe(text);
  });

  it("counts 429 of the company sign-in as RATE_LIMITED, and the e-mail texts as their own", async () => {
    replies["/api/auth/sso/start"] = { status: 429 };
    const error = (await client.ssoStart("a@b.co", "https://x/").catch((e: unknown) => e)) as AuthError;
    expect(companyMessage(error.code)).toBe("Too many attempts. Try again in a minute.");
    expect(emailMessage("TOO_MANY_CODES_TODAY")).toBe("Too many codes today. Try again tomorrow.");
    expect(emailMessage("SOMETHING_NEW")).toBe("That didn't work. Try again.");
  });
});

describe("step-up guard", () => {
  it("closing Confirm it's you fails the call quietly with its first error", async () => {
    replies["/api/auth/get-session"] = signedIn(true);
    wrap(<StepUpDialog />);
    const first = new AuthError("STEP_UP_REQUIRED", 403);
    let outcome: unknown;
    act(() => {
      void guarded(() => Promise.reject(first)).catch((error: unknown) => (outcome = error));
    });
    expect(await screen.findByText("Confirm it's you")).toBeVisible();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    await waitFor(() => expect(outcome).toBe(first));
    expect(isStepUpCancelled(outcome)).toBe(true);
  });

  it("repeats the call after the code and hands its result to the caller", async () => {
    replies["/api/auth/get-session"] = signedIn(true);
    replies["/api/auth/two-factor/verify-totp"] = { body: {} };
    wrap(<StepUpDialog />);
    const call = vi.fn().mockRejectedValueOnce(new AuthError("STEP_UP_REQUIRED", 403)).mockResolvedValueOnce("done");
    let result: unknown;
    act(() => {
      void guarded(call).then((value) => (result = value));
    });
    fireEvent.change(await screen.findByLabelText("Code from your app"), { target: { value: "654 321" } });
    fireEvent.click(screen.getByRole("button", { name: "Confirm" }));
    await waitFor(() => expect(result).toBe("done"));
    expect(call).toHaveBeenCalledTimes(2);
    expect(sent.find((s) => s.path === "/api/auth/two-factor/verify-totp")?.body).toEqual({ code: "654321" });
  });
});

describe("texts and codes", () => {
  it.each([
    ["123 456", "123456"],
    ["123-456", "123456"],
    ["  abcd-efgh-1234 ", "abcd-efgh-1234"],
    ["12345", "12345"],
  ])("proof %j is sent as %j", (typed, sent) => {
    expect(proofCode(typed)).toBe(sent);
  });

  it("shows the set-up key in groups of four and copies it without spaces", () => {
    const secret = totpSecret("otpauth://totp/Tavoro:a%40b.co?secret=JBSWY3DPEHPK3PXP&issuer=Tavoro");
    expect(secret).toBe("JBSWY3DPEHPK3PXP");
    expect(groupsOfFour(secret)).toBe("JBSW Y3DP EHPK 3PXP");
    expect(cleanCode(groupsOfFour(secret))).toBe(secret);
  });

  it.each([
    [{ signin: "failed", error: "use_email_code" }, "This email already has a Tavoro account. Sign in with an email code."],
    [{ signin: "failed", error: "access_denied", sso: true }, "Your identity provider didn't allow the sign-in. Ask your IT team to give you access to Tavoro."],
    [{ signin: "failed", error: "invalid_saml_response" }, "Single sign-on didn't finish. Try again, or ask your IT team to check the setup."],
    [{ signin: "failed", error: "access_denied" }, "Sign-in didn't finish. Try again."],
    [{}, null],
  ] as const)("round trip %j → %j", (result, notice) => {
    expect(signinNotice(result as never)).toBe(notice);
  });

  it("opens this page in Chrome marked as coming from an in-app browser", () => {
    expect(chromeIntent("https://app.tavoro.example/signin?r=AB")).toBe(
      "intent://app.tavoro.example/signin?r=AB&src=iab#Intent;scheme=https;package=com.android.chrome;" +
        "S.browser_fallback_url=https%3A%2F%2Fapp.tavoro.example%2Fsignin%3Fr%3DAB%26src%3Diab;end",
    );
    expect(chromeIntent("https://app.tavoro.example/signin?src=ad")).toContain("?src=ad#Intent");
  });

  it("counts an unknown cloud refusal as unavailable and offers the two-step gate where it helps", () => {
    expect(refusalScreen("TEAPOT").title).toBe("These books aren't answering");
    expect(refusalScreen("SECOND_FACTOR_SETUP").action?.label).toBe("Switch on two-step sign-in");
    expect(refusalScreen("SESSION_TOO_OLD").action?.kind).toBe("signin");
    expect(refusalScreen("FORBIDDEN").action).toBeUndefined();
  });
});
