// "Confirm it's you": the proof the step-up guard waits for. With two-step
// sign-in on, a code from the app or a recovery code; without it, a fresh
// sign-in that comes back to this page.
import { useState } from "react";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/kit/overlays/dialog";
import { Button } from "@/kit/ui/button";
import { authClient, authCode } from "./auth-client";
import { SignInMethods } from "./methods";
import { InputRow, Notice, RecoveryCodeSwitch } from "./parts";
import { APP_CODE_MAX, RECOVERY_CODE_MAX, cleanCode, twoStepMessage } from "./rules";
import { useSession } from "./session";
import { dismissStepUp, repeatStepUp, useStepUpWaiting } from "./step-up";

export function StepUpDialog() {
  const open = useStepUpWaiting();
  return (
    <Dialog open={open} onOpenChange={(next) => !next && dismissStepUp()}>
      {open && <StepUpBody />}
    </Dialog>
  );
}

function StepUpBody() {
  const { session } = useSession();
  const [recovery, setRecovery] = useState(false);
  const [code, setCode] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const twoStep = session?.user.twoFactorEnabled === true;

  const confirm = async () => {
    setBusy(true);
    setError(null);
    try {
      if (recovery) await authClient.verifyBackupCode(code.trim());
      else await authClient.verifyTotp(cleanCode(code));
      setCode("");
      await repeatStepUp();
    } catch (failure) {
      setError(twoStepMessage(authCode(failure)));
    } finally {
      setBusy(false);
    }
  };

  return (
    // It opens over whatever dialog asked for the proof, whose own focus handling must not
    // close it (which would cancel the waiting change), nor make it inert: only Escape or Close do.
    <DialogContent dismissible={!busy} closeOnOutside={false} over>
      <DialogHeader>
        <DialogTitle>Confirm it's you</DialogTitle>
        <DialogDescription>
          {!twoStep
            ? "Sign in again, then repeat this step."
            : recovery
              ? "Enter one of your recovery codes. It works once."
              : "Enter a code from your authenticator app."}
        </DialogDescription>
      </DialogHeader>
      {twoStep ? (
        <div className="grid gap-3">
          <InputRow
            label={recovery ? "Recovery code" : "Code from your app"}
            value={code}
            onChange={setCode}
            inputMode={recovery ? "text" : "numeric"}
            autoComplete="one-time-code"
            maxLength={recovery ? RECOVERY_CODE_MAX : APP_CODE_MAX}
            autoFocus
            onEnter={() => code.trim().length >= 6 && void confirm()}
          />
          {error && <Notice>{error}</Notice>}
          <Button onClick={() => void confirm()} disabled={busy || code.trim().length < 6}>
            Confirm
          </Button>
          <RecoveryCodeSwitch
            recovery={recovery}
            onSwitch={(next) => {
              setRecovery(next);
              setCode("");
              setError(null);
            }}
          />
        </div>
      ) : (
        <SignInMethods callback={window.location.pathname + window.location.search} size="default" />
      )}
    </DialogContent>
  );
}
