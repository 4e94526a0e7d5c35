// The hand-off page the desktop program (or the phone app) opens in the system
// browser: sign in here, then hand the app a one-time code through its
// loopback callback or app link. The address it goes to is checked against the
// form the link asked for, so a server answer cannot send the browser elsewhere.
import { useSearch } from "@tanstack/react-router";
import { useState } from "react";
import { WEB_SERVICE_ORIGIN } from "@/base/constants";
import { Button } from "@/kit/ui/button";
import { Spinner } from "@/kit/ui/loading";
import { readServiceOrigin } from "@/online/urls";
import { authCode, AuthError } from "./auth-client";
import { authClient } from "./auth-client";
import { SignInMethods } from "./methods";
import { CentredPage, Notice } from "./parts";
import { PHONE_APP_PACKAGE, androidIntent, continueTarget, deviceNoun, handoffSearch, isPhone, readRedirect, type HandoffSearch } from "./rules";
import { displayName, signOut, useSession } from "./session";
import { StepUpDialog } from "./step-up-dialog";
import { guarded, isStepUpCancelled } from "./step-up";

const BACK_TO_APP = "Go back to the Tavoro app.";
const TRY_AGAIN = "Go back to the Tavoro app and try again.";

/** The phone app's link as an Android intent, falling back to the link itself. */
const intentLink = (url: URL) => androidIntent(url, PHONE_APP_PACKAGE);

export function NativeHandoffPage() {
  // The address as it came: the page keeps only what the hand-off link may carry.
  const search: HandoffSearch = handoffSearch(useSearch({ strict: false }) as Record<string, unknown>);
  if ("done" in search) {
    return search.done === "1" ? (
      <CentredPage title="You're signed in">
        <p>{BACK_TO_APP}</p>
      </CentredPage>
    ) : (
      <CentredPage title="Sign-in didn't finish">
        <p>{TRY_AGAIN}</p>
      </CentredPage>
    );
  }
  const redirect = "redirect" in search ? readRedirect(search.redirect) : null;
  const userAgent = navigator.userAgent;
  if (!("challenge" in search) || !redirect || (redirect.kind === "loopback" && isPhone(userAgent))) {
    return (
      <CentredPage title="Sign in to the Tavoro app">
        <p>This sign-in link has expired. Start again from the Tavoro app.</p>
      </CentredPage>
    );
  }
  return (
    <CentredPage title={`Sign in to the Tavoro app on this ${deviceNoun(redirect, userAgent)}`}>
      <Handoff challenge={search.challenge} redirect={search.redirect} />
      <StepUpDialog />
    </CentredPage>
  );
}

function Handoff({ challenge, redirect }: { challenge: string; redirect: string }) {
  const { session, loading } = useSession();
  const [error, setError] = useState<string | null>(null);
  const [appLink, setAppLink] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const target = readRedirect(redirect);
  const here = `${window.location.pathname}${window.location.search}`;

  const go = async () => {
    if (!target) return;
    setBusy(true);
    setError(null);
    try {
      const answer = await guarded(() => authClient.nativeCode(challenge, redirect));
      const origin = readServiceOrigin(WEB_SERVICE_ORIGIN) ?? "";
      const url = continueTarget(answer, target, origin);
      if (!url) {
        setError(TRY_AGAIN);
        return;
      }
      if (target.kind === "applink") {
        const link = /Android/i.test(navigator.userAgent) ? intentLink(url) : url.href;
        setAppLink(link);
        window.location.assign(link);
      } else {
        window.location.assign(url.href);
      }
    } catch (failure) {
      if (isStepUpCancelled(failure)) return;
      setError(failure instanceof AuthError && failure.message !== authCode(failure) ? failure.message : TRY_AGAIN);
    } finally {
      setBusy(false);
    }
  };

  if (loading) return <Spinner />;
  if (!session) {
    return (
      <div className="grid gap-4">
        <p>Sign in here, then go back to the app.</p>
        <SignInMethods callback={here} />
      </div>
    );
  }
  if (appLink) {
    return (
      <div className="grid gap-3">
        <a className="underline" href={appLink}>
          Open Tavoro
        </a>
        <p>{BACK_TO_APP}</p>
      </div>
    );
  }
  return (
    <div className="grid gap-3">
      <p>Continue only if you just chose Sign in with your browser in the Tavoro app.</p>
      <Button size="lg" onClick={() => void go()} disabled={busy}>
        Continue as {displayName(session)}
      </Button>
      <Button variant="link" onClick={() => void signOut()}>
        Use another account
      </Button>
      {error && <Notice>{error}</Notice>}
    </div>
  );
}

export function NativeCallbackPage() {
  const android = /Android/i.test(navigator.userAgent);
  return (
    <CentredPage title="Finish in the Tavoro app">
      <p>Open Tavoro on this phone to finish signing in.</p>
      {android && (
        <a className="underline" href={androidIntent(new URL(`/native/cb${window.location.search}`, window.location.origin), PHONE_APP_PACKAGE, false)}>
          Open Tavoro
        </a>
      )}
    </CentredPage>
  );
}

export default NativeHandoffPage;
