// Stopping an account change support started: the link's token leaves the
// address at once and is sent only when the person presses the button.
import { useState } from "react";
import { SUPPORT_EMAIL } from "@/base/constants";
import { Button } from "@/kit/ui/button";
import { authClient } from "@/signin/auth-client";
import { CentredPage, Notice } from "@/signin/parts";
import { stopTokenOf } from "./links";

function takeStopToken(): string | null {
  const token = stopTokenOf(window.location.hash);
  if (window.location.hash) {
    window.history.replaceState(window.history.state, "", `${window.location.pathname}${window.location.search}`);
  }
  return token;
}

export function RecoveryStopPage() {
  const [token, setToken] = useState(takeStopToken);
  const [result, setResult] = useState<"stopped" | "expired" | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const stop = async () => {
    if (!token) return;
    setBusy(true);
    setError(null);
    try {
      const answer = await authClient.call("/api/staff/recovery/stop", { token });
      setResult(answer.stopped === true ? "stopped" : "expired");
      setToken(null);
    } catch (failure) {
      setError(failure instanceof Error && failure.message ? failure.message : "Try again in a minute.");
    } finally {
      setBusy(false);
    }
  };

  const footer = (
    <div className="grid gap-3 text-sm">
      <p>
        Questions? Email <a href={`mailto:${SUPPORT_EMAIL}`}>{SUPPORT_EMAIL}</a>
      </p>
      <Button variant="outline" onClick={() => window.location.assign("/")}>
        Open Tavoro
      </Button>
    </div>
  );
  return (
    <CentredPage title="Stop a change to your account">
      {result === "stopped" ? (
        <p>Stopped. Nothing was changed.</p>
      ) : result === "expired" ? (
        <p>This link has expired or was already used.</p>
      ) : !token ? (
        <p>This link is incomplete. Open it again from the email.</p>
      ) : (
        <>
          <p>
            Tavoro support asked to change who can sign in to your account or team. If you didn't expect this, stop it.
          </p>
          <Button variant="destructive" onClick={() => void stop()} disabled={busy}>
            Stop the change
          </Button>
        </>
      )}
      {error && <Notice>{error}</Notice>}
      {footer}
    </CentredPage>
  );
}

export default RecoveryStopPage;
