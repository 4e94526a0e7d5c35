// The ways to sign in: inside the desktop program one button that hands over
// to the system browser; on the web the providers the service lists, an e-mail
// code, and (on the sign-in page) a company account.
import { useQuery } from "@tanstack/react-query";
import { useRef, useState } from "react";
import { SITE_URL } from "@/base/constants";
import { isDesktopHost } from "@/host/desktop";
import { toast } from "@/notify/notify";
import { followableAddress } from "@/online/urls";
import { Button } from "@/kit/ui/button";
import { Checkbox } from "@/kit/ui/controls";
import { authClient, authCode } from "./auth-client";
import { InputRow, Notice } from "./parts";
import {
  chromeIntent,
  EMAIL_MAX,
  LEGAL_DOCUMENTS,
  companyMessage,
  emailMessage,
  isInAppBrowser,
  readEmail,
  type Provider,
} from "./rules";
import { desktopSignIn, refreshSession } from "./session";
import { FieldError } from "@/kit/form/layout";

const PROVIDER_LABELS: Record<Provider, string> = {
  google: "Continue with Google",
  microsoft: "Continue with Microsoft",
  facebook: "Continue with Facebook",
};

const PROVIDERS_CACHE_MS = 10 * 60_000;

export interface SignInMethodsProps {
  /** The path on this site to come back to. */
  callback: string;
  size?: "default" | "lg";
  company?: boolean;
  /** Where the page goes after an e-mail sign-in; defaults to a full navigation. */
  go?: (path: string) => void;
}

export function SignInMethods(props: SignInMethodsProps) {
  return isDesktopHost() ? <DesktopSignIn /> : <WebSignIn {...props} />;
}

export function DesktopSignIn() {
  const [waiting, setWaiting] = useState(false);
  const [failed, setFailed] = useState(false);
  const attempt = useRef(0);
  const start = async () => {
    const mine = ++attempt.current;
    setWaiting(true);
    setFailed(false);
    try {
      await desktopSignIn();
      if (mine === attempt.current) setWaiting(false);
    } catch {
      if (mine !== attempt.current) return;
      setWaiting(false);
      setFailed(true);
    }
  };
  return (
    <div className="grid gap-3">
      <Button size="lg" onClick={() => void start()}>
        {waiting ? "Open the browser again" : "Sign in with your browser"}
      </Button>
      {waiting && <p className="text-sm text-muted-foreground">Finish signing in in your browser.</p>}
      {failed && <Notice>Sign-in didn't finish. Try again.</Notice>}
    </div>
  );
}

function absolute(path: string): string {
  return new URL(path, window.location.origin).href;
}

function followWeb(address: unknown): boolean {
  const url = followableAddress(address, { kind: "web" });
  if (!url) return false;
  window.location.assign(url.href);
  return true;
}

export function TermsBox({
  checked,
  onChange,
  error,
}: {
  checked: boolean;
  onChange: (checked: boolean) => void;
  error: boolean;
}) {
  const [first, ...rest] = LEGAL_DOCUMENTS;
  const link = (doc: { slug: string; title: string }) => (
    <a key={doc.slug} href={`${SITE_URL}/legal/${doc.slug}`} target="_blank" rel="noreferrer" className="underline">
      {doc.title}
    </a>
  );
  return (
    <div className="grid gap-1">
      <label className="flex items-start gap-2 text-sm">
        <Checkbox checked={checked} onCheckedChange={onChange} aria-invalid={error || undefined} className="mt-0.5" />
        <span>
          I have read and agree to the {first && link(first)}, which include the{" "}
          {rest.map((doc, index) => (
            <span key={doc.slug}>
              {link(doc)}
              {index < rest.length - 2 ? ", " : index === rest.length - 2 ? " and " : ""}
            </span>
          ))}
          .
        </span>
      </label>
      {error && <FieldError messages={["Tick the box to continue."]} />}
    </div>
  );
}

function WebSignIn({ callback, size = "lg", company = false, go }: SignInMethodsProps) {
  const inApp = isInAppBrowser(navigator.userAgent);
  const providers = useQuery({
    queryKey: ["auth", "providers"],
    queryFn: () => authClient.providers(),
    staleTime: PROVIDERS_CACHE_MS,
    meta: { inlineError: true },
  });
  const shown = (providers.data ?? []).filter((p) => !(inApp && p === "google"));
  const [agreed, setAgreed] = useState(false);
  const [termsError, setTermsError] = useState(false);
  const [mode, setMode] = useState<"choose" | "email" | "company">("choose");
  const [problem, setProblem] = useState<string | null>(null);
  const emailOpen = mode === "email" || (mode === "choose" && providers.isSuccess && shown.length === 0);

  const needAgreement = () => {
    if (agreed) return false;
    setTermsError(true);
    return true;
  };

  const provider = async (name: Provider) => {
    if (needAgreement()) return;
    setProblem(null);
    try {
      const url = await authClient.social(name, absolute(callback), absolute("/signin"));
      if (!followWeb(url)) setProblem("Sign-in didn't start. Try again.");
    } catch (error) {
      setProblem(emailMessage(authCode(error)));
    }
  };

  if (mode === "company") return <CompanySignIn callback={callback} onBack={() => setMode("choose")} />;

  return (
    <div className="grid gap-3">
      {!emailOpen &&
        shown.map((name) => (
          <Button key={name} variant="outline" size={size} onClick={() => void provider(name)}>
            {PROVIDER_LABELS[name]}
          </Button>
        ))}
      {inApp && (providers.data ?? []).includes("google") && (
        <p className="text-xs text-muted-foreground">For Google sign-in, open this page in Chrome.</p>
      )}
      {inApp && /Android/i.test(navigator.userAgent) && (
        <a className="text-sm underline" href={chromeIntent(window.location.href)}>
          Open in Chrome
        </a>
      )}
      {emailOpen ? (
        <EmailSignIn
          callback={callback}
          agreed={agreed}
          needAgreement={needAgreement}
          go={go}
        />
      ) : (
        <Button variant="outline" size={size} onClick={() => setMode("email")}>
          Continue with email
        </Button>
      )}
      {company && (
        <Button variant="link" onClick={() => setMode("company")}>
          Sign in with your company account
        </Button>
      )}
      <TermsBox
        checked={agreed}
        onChange={(checked) => {
          setAgreed(checked);
          if (checked) setTermsError(false);
        }}
        error={termsError}
      />
      {problem && <Notice>{problem}</Notice>}
    </div>
  );
}

function EmailSignIn({
  callback,
  agreed,
  needAgreement,
  go,
}: {
  callback: string;
  agreed: boolean;
  needAgreement: () => boolean;
  go?: (path: string) => void;
}) {
  const [text, setText] = useState("");
  const [sentTo, setSentTo] = useState<string | null>(null);
  const [digits, setDigits] = useState<string[]>(["", "", "", "", "", ""]);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const boxes = useRef<(HTMLInputElement | null)[]>([]);

  const send = async () => {
    const email = readEmail(text);
    if (!email) {
      setError("Enter your email address.");
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await authClient.sendEmailCode(email);
      if (sentTo === email) toast.info("New code sent");
      setSentTo(email);
      setDigits(["", "", "", "", "", ""]);
    } catch (failure) {
      setError(emailMessage(authCode(failure)));
    } finally {
      setBusy(false);
    }
  };

  const signIn = async (code: string) => {
    if (!sentTo || needAgreement()) return;
    setBusy(true);
    setError(null);
    try {
      const { twoStep } = await authClient.emailSignIn(sentTo, code, agreed);
      await refreshSession();
      const target = twoStep ? `/signin/verify?next=${encodeURIComponent(callback)}` : callback;
      if (go) go(target);
      else window.location.assign(target);
    } catch (failure) {
      setError(emailMessage(authCode(failure)));
    } finally {
      setBusy(false);
    }
  };

  const typeDigit = (index: number, value: string) => {
    const clean = value.replace(/\D/g, "");
    const next = [...digits];
    if (clean.length > 1) {
      // A pasted code fills the boxes from here on.
      for (let i = 0; i < clean.length && index + i < 6; i += 1) next[index + i] = clean[i] as string;
    } else {
      next[index] = clean;
    }
    setDigits(next);
    const filled = next.findIndex((d) => d === "");
    if (filled === -1) void signIn(next.join(""));
    else if (clean) boxes.current[Math.min(5, index + clean.length)]?.focus();
  };

  if (!sentTo) {
    return (
      <div className="grid gap-3">
        <InputRow
          label="Email"
          type="email"
          inputMode="email"
          autoComplete="email"
          value={text}
          maxLength={EMAIL_MAX}
          onChange={setText}
          onEnter={() => void send()}
          error={error}
        />
        <Button onClick={() => void send()} disabled={busy}>
          Send code
        </Button>
      </div>
    );
  }
  return (
    <div className="grid gap-3">
      <p className="text-sm">Enter the 6-digit code sent to {sentTo}.</p>
      <div className="flex gap-2" role="group" aria-label="6-digit code">
        {digits.map((digit, index) => (
          <input
            key={index}
            ref={(el) => {
              boxes.current[index] = el;
            }}
            aria-label={`Digit ${index + 1}`}
            inputMode="numeric"
            autoComplete={index === 0 ? "one-time-code" : "off"}
            className="h-11 w-10 rounded-md border text-center text-lg"
            value={digit}
            disabled={busy}
            onChange={(event) => typeDigit(index, event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Backspace" && digit === "" && index > 0) boxes.current[index - 1]?.focus();
            }}
          />
        ))}
      </div>
      {error && <Notice>{error}</Notice>}
      <div className="flex flex-wrap gap-2">
        <Button variant="link" onClick={() => void send()} disabled={busy}>
          Send a new code
        </Button>
        <Button
          variant="link"
          onClick={() => {
            setSentTo(null);
            setError(null);
          }}
        >
          Use another email
        </Button>
      </div>
    </div>
  );
}

function CompanySignIn({ callback, onBack }: { callback: string; onBack: () => void }) {
  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const start = async () => {
    const email = readEmail(text);
    if (!email) {
      setError(companyMessage("INVALID_EMAIL"));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const url = await authClient.ssoStart(email, absolute(callback));
      if (!followWeb(url)) setError(companyMessage("FAILED"));
    } catch (failure) {
      setError(companyMessage(authCode(failure)));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="grid gap-3">
      <InputRow
        label="Work email"
        type="email"
        inputMode="email"
        autoComplete="email"
        value={text}
        maxLength={EMAIL_MAX}
        onChange={setText}
        onEnter={() => void start()}
        error={error}
      />
      <Button onClick={() => void start()} disabled={busy}>
        Continue
      </Button>
      <Button variant="link" onClick={onBack}>
        Other ways to sign in
      </Button>
    </div>
  );
}
