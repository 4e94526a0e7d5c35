// Joining books shared from another device: a one-time code (or its link) or
// the books' recovery key. The books then arrive from the newest cloud backup
// and the runner; the dialog waits a while for the company to appear.
import { useId, useState } from "react";
import { Alert, AlertDescription, Button, FieldLabel, Input, ResponsiveDialog } from "@/kit";
import { toast } from "@/notify/notify";
import { WORDS, failureText } from "./strings";
import { pageSetupDeps, startSync } from "./sync-runtime";
import { asRecoveryKey, joinWithCode, joinWithRecoveryKey, type SetupDeps } from "./sync-setup";

export const ARRIVAL_WAIT_MS = 90_000;
export const ARRIVAL_CHECK_MS = 1_000;

/** Joins with what was typed; answers whether the books have their company yet. */
export async function joinFromText(
  text: string,
  deps: SetupDeps,
  start: () => Promise<void>,
  sleep: (ms: number) => Promise<void> = (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
): Promise<boolean> {
  const recoveryKey = asRecoveryKey(text);
  if (recoveryKey) await joinWithRecoveryKey(deps, recoveryKey);
  else await joinWithCode(deps, text);
  await start();
  for (let waited = 0; ; waited += ARRIVAL_CHECK_MS) {
    if ((await deps.engine.status()).company) return true;
    if (waited >= ARRIVAL_WAIT_MS) return false;
    await sleep(ARRIVAL_CHECK_MS);
  }
}

export function JoinDialog({ onClose }: { onClose: () => void }) {
  const id = useId();
  const [text, setText] = useState("");
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const submit = async () => {
    setBusy(true);
    setProblem(null);
    try {
      const arrived = await joinFromText(text, pageSetupDeps(), startSync);
      if (!arrived) toast.info(WORDS.stillArriving);
      onClose();
    } catch (error) {
      setProblem(failureText(error));
    } finally {
      setBusy(false);
    }
  };
  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && !busy && onClose()}
      title={WORDS.joinTitle}
      description={WORDS.joinBody}
      footer={
        <Button onClick={() => void submit()} disabled={busy || text.trim() === ""}>
          {WORDS.join}
        </Button>
      }
    >
      <div className="flex flex-col gap-3">
        <FieldLabel htmlFor={id}>{WORDS.joinField}</FieldLabel>
        <Input id={id} value={text} onChange={(event) => setText(event.target.value)} autoComplete="off" spellCheck={false} />
        {problem && (
          <Alert variant="destructive">
            <AlertDescription>{problem}</AlertDescription>
          </Alert>
        )}
      </div>
    </ResponsiveDialog>
  );
}
