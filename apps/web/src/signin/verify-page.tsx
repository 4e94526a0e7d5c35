// The two-step code page after a sign-in that needs it: a code from the app
// or a recovery code, then on to `next` (only a path on this site).
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useState } from "react";
import { Button } from "@/kit/ui/button";
import { authClient, authCode } from "./auth-client";
import { SignInMethods } from "./methods";
import { CentredPage, InputRow, Notice, RecoveryCodeSwitch } from "./parts";
import { APP_CODE_MAX, RECOVERY_CODE_MAX, TWO_STEP_ENDED, cleanCode, safeNext, twoStepMessage } from "./rules";
import { refreshSession } from "./session";

export function VerifyPage() {
  const search = useSearch({ strict: false }) as { next?: string };
  const navigate = useNavigate();
  const next = safeNext(search.next);
  const [recovery, setRecovery] = useState(false);
  const [code, setCode] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [ended, setEnded] = useState(false);
  const [busy, setBusy] = useState(false);

  const verify = async () => {
    setBusy(true);
    setError(null);
    try {
      if (recovery) await authClient.verifyBackupCode(code.trim());
      else await authClient.verifyTotp(cleanCode(code));
      await refreshSession();
      await navigate({ href: next });
    } catch (failure) {
      const failed = authCode(failure);
      setError(twoStepMessage(failed));
      setEnded(TWO_STEP_ENDED.has(failed));
    } finally {
      setBusy(false);
    }
  };

  if (ended) {
    return (
      <CentredPage title="Enter your code">
        {error && <Notice>{error}</Notice>}
        <SignInMethods callback={next} go={(path) => void navigate({ href: path })} />
      </CentredPage>
    );
  }
  return (
    <CentredPage title="Enter your code">
      <p className="text-sm text-muted-foreground">Open your authenticator app and enter the code for Tavoro.</p>
      {recovery ? (
        <InputRow
          key="recovery"
          label="Recovery code"
          value={code}
          onChange={setCode}
          maxLength={RECOVERY_CODE_MAX}
          autoFocus
          hint="Each recovery code works once. Make new ones in your account after you sign in."
          onEnter={() => code.trim().length >= 6 && void verify()}
        />
      ) : (
        <InputRow
          key="app"
          label="Code from your app"
          value={code}
          onChange={setCode}
          inputMode="numeric"
          autoComplete="one-time-code"
          maxLength={APP_CODE_MAX}
          autoFocus
          hint="Six digits"
          onEnter={() => code.length >= 6 && void verify()}
        />
      )}
      {error && <Notice>{error}</Notice>}
      <Button onClick={() => void verify()} disabled={busy || code.trim().length < 6}>
        Verify
      </Button>
      <RecoveryCodeSwitch
        recovery={recovery}
        onSwitch={(next) => {
          setRecovery(next);
          setCode("");
          setError(null);
        }}
      />
    </CentredPage>
  );
}

export default VerifyPage;
