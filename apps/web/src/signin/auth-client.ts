// The calls of the sign-in pages on the web service: the authentication
// service's own endpoints under /api/auth and the few of our own. Every
// failure comes back as an AuthError whose code picks the text to show.
// Codes, tokens and recovery codes pass through here and nowhere else: they
// are never logged, stored or counted.
import { recordRegistration } from "@/base/telemetry";
import { deviceIdentity, isDesktopHost } from "@/host/desktop";
import { isUnreachable } from "@/online/errors";
import { webService, type WebService } from "@/online/web-service";
import { PROVIDERS, TERMS_VERSION, type Provider } from "./rules";
import { type Json, record } from "@/base/json-answer";

export class AuthError extends Error {
  readonly code: string;
  readonly status: number;
  constructor(code: string, status: number, message = code) {
    super(message);
    this.name = "AuthError";
    this.code = code;
    this.status = status;
  }
}

function desktopDevice(): string | null {
  try {
    return isDesktopHost() ? deviceIdentity() : null;
  } catch {
    return null;
  }
}

export function authCode(error: unknown): string {
  if (error instanceof AuthError) return error.code;
  const code = (error as { code?: unknown } | null)?.code;
  return typeof code === "string" && code !== "" ? code : "FAILED";
}

export interface SessionUser {
  id: string;
  email: string;
  name: string;
  twoFactorEnabled: boolean;
  /** Set by the service for the maker's support staff. */
  staff?: boolean;
}

export interface Session {
  user: SessionUser;
  session: { id: string; createdAt: string };
}

const CALL_TIMEOUT_MS = 30_000;

export function createAuthClient(service: WebService = webService) {
  async function call(path: string, body?: unknown, tooMany = "TOO_MANY"): Promise<Json> {
    let response: Response;
    try {
      response = await service.fetch(path, {
        method: body === undefined ? "GET" : "POST",
        headers: body === undefined ? undefined : { "content-type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
        credentials: "include",
        timeoutMs: CALL_TIMEOUT_MS,
      });
    } catch (error) {
      if (isUnreachable(error)) throw new AuthError("OFFLINE", 0);
      throw error;
    }
    let answer: unknown = null;
    try {
      answer = await response.json();
    } catch {
      // A body that is not JSON leaves the code to the status.
    }
    if (!response.ok) {
      const code = record(answer).code;
      const text = record(answer).error ?? record(answer).message;
      const given = typeof code === "string" && code !== "" ? code : null;
      const fallback = response.status === 429 ? tooMany : "FAILED";
      throw new AuthError(given ?? fallback, response.status, typeof text === "string" ? text : undefined);
    }
    return Array.isArray(answer) ? { list: answer } : record(answer);
  }

  return {
    async session(): Promise<Session | null> {
      const body = await call("/api/auth/get-session");
      const user = record(body.user);
      if (typeof user.id !== "string") return null;
      return {
        user: {
          id: user.id,
          email: typeof user.email === "string" ? user.email : "",
          name: typeof user.name === "string" ? user.name : "",
          twoFactorEnabled: user.twoFactorEnabled === true,
          staff: user.staff === true,
        },
        session: {
          id: String(record(body.session).id ?? ""),
          createdAt: String(record(body.session).createdAt ?? ""),
        },
      };
    },
    /** The providers the service offers; a failure means none. */
    async providers(): Promise<Provider[]> {
      try {
        const body = await call("/api/auth/providers");
        const list = Array.isArray(body.list) ? body.list : Array.isArray(body.providers) ? body.providers : [];
        return PROVIDERS.filter((p) => list.includes(p));
      } catch {
        return [];
      }
    },
    async social(provider: Provider, callbackURL: string, errorCallbackURL: string): Promise<string | null> {
      const body = await call("/api/auth/sign-in/social", { provider, callbackURL, errorCallbackURL });
      return typeof body.url === "string" ? body.url : null;
    },
    sendEmailCode: (email: string) =>
      call("/api/auth/email-otp/send-verification-otp", { email, type: "sign-in" }),
    /** Answers whether the sign-in still needs the two-step code. */
    async emailSignIn(email: string, otp: string, agreed: boolean): Promise<{ twoStep: boolean }> {
      const body = await call("/api/auth/sign-in/email-otp", agreed ? { email, otp, terms: TERMS_VERSION } : { email, otp });
      if (agreed) void recordRegistration(desktopDevice());
      return { twoStep: body.twoFactorRedirect === true };
    },
    signOut: () => call("/api/auth/sign-out", {}),
    async ssoStart(email: string, callbackURL: string): Promise<string | null> {
      const body = await call("/api/auth/sso/start", { email, callbackURL }, "RATE_LIMITED");
      return typeof body.url === "string" ? body.url : null;
    },
    async enableTwoStep(): Promise<{ totpURI: string; backupCodes: string[] }> {
      const body = await call("/api/auth/two-factor/enable", {});
      return {
        totpURI: typeof body.totpURI === "string" ? body.totpURI : "",
        backupCodes: Array.isArray(body.backupCodes) ? body.backupCodes.map(String) : [],
      };
    },
    verifyTotp: (code: string) => call("/api/auth/two-factor/verify-totp", { code }),
    verifyBackupCode: (code: string) => call("/api/auth/two-factor/verify-backup-code", { code }),
    async newBackupCodes(code: string): Promise<string[]> {
      const body = await call("/api/auth/two-factor/generate-backup-codes", { code });
      return Array.isArray(body.backupCodes) ? body.backupCodes.map(String) : [];
    },
    disableTwoStep: (code: string) => call("/api/auth/two-factor/disable", { code }),
    async nativeCode(challenge: string, redirect: string): Promise<unknown> {
      return (await call("/api/native-auth/code", { challenge, redirect })).url;
    },
    /** Any other JSON call of the sign-in and recovery pages on the web service. */
    call,
  };
}

export type AuthClient = ReturnType<typeof createAuthClient>;

export const authClient: AuthClient = createAuthClient();
