// "Protect your books": a passphrase, then the recovery key to keep, then a first
// copy off this device. The protection is written when the passphrase is accepted,
// so a dialog closed after that step leaves the books protected.
import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { activeBusinessId } from "@/device/businesses";
import { Button, Checkbox, CopyField, DisabledReason, ResponsiveDialog, cn } from "@/kit";
import { reportError } from "@/notify/notify";
import { generateRecoveryKey } from "@/wasm/core";
import { canShareBackup } from "./backup-file";
import { cloudCopiesProtected, runBackup, useBackupBusy } from "./backup-actions";
import { loadCloudState, saveCloudState } from "./cloud-state";
import { passphraseError, passphraseStrength } from "./rules";
import { writeBackupSecret } from "./secret";
import { SecretField } from "./secret-field";

type Step = 1 | 2 | 3;

const STEP_TITLES: Record<Step, string> = {
  1: "Choose a passphrase",
  2: "Save your recovery key",
  3: "Save a copy somewhere else",
};

const BAR_COLOURS = ["bg-destructive", "bg-destructive", "bg-amber-500", "bg-emerald-600"];

async function protectBooks(passphrase: string): Promise<string> {
  const businessId = activeBusinessId();
  const recoveryKey = generateRecoveryKey();
  await writeBackupSecret(businessId, { passphrase, recoveryKey });
  // Cloud copies start on with the protection; the user can switch them off.
  if ((await loadCloudState()) === null) {
    await saveCloudState({ businessId, off: false, lastAt: null, fingerprint: null }, businessId);
  }
  cloudCopiesProtected();
  return recoveryKey;
}

function StrengthMeter({ passphrase }: { passphrase: string }) {
  const view = passphraseStrength(passphrase);
  return (
    <div className="flex flex-col gap-1" data-slot="strength">
      <div className="flex gap-1" aria-hidden>
        {[0, 1, 2].map((at) => (
          <span key={at} className={cn("h-1.5 flex-1 rounded-full bg-muted", at < view.score && BAR_COLOURS[view.score])} />
        ))}
      </div>
      <p className="text-sm">
        <span className="font-medium">{view.word}</span> <span className="text-muted-foreground">{view.hint}</span>
      </p>
    </div>
  );
}

export function ProtectDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const queryClient = useQueryClient();
  const busy = useBackupBusy();
  const [step, setStep] = useState<Step>(1);
  const [passphrase, setPassphrase] = useState("");
  const [again, setAgain] = useState("");
  const [shown, setShown] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [recoveryKey, setRecoveryKey] = useState("");
  const [kept, setKept] = useState(false);

  const close = (next: boolean) => {
    if (!next) {
      // Nothing typed outlives the dialog.
      setStep(1);
      setPassphrase("");
      setAgain("");
      setRecoveryKey("");
      setKept(false);
      setError(null);
    }
    onOpenChange(next);
  };

  const acceptPassphrase = async () => {
    const refused = passphraseError(passphrase, again);
    setError(refused);
    if (refused) return;
    setSaving(true);
    try {
      setRecoveryKey(await protectBooks(passphrase));
      await queryClient.invalidateQueries({ queryKey: ["db", "meta"] });
      setStep(2);
    } catch (failure) {
      reportError(failure, { source: "operation", operation: "save" });
    } finally {
      setSaving(false);
    }
  };

  const copyOff = async (mode: "save" | "share") => {
    const outcome = await runBackup(mode);
    if (outcome && outcome !== "cancelled" && outcome !== "not-set-up") close(false);
  };

  let body;
  let footer;
  if (step === 1) {
    body = (
      <div className="flex flex-col gap-4">
        <p className="text-sm text-muted-foreground">You'll need it to restore on a new device.</p>
        <SecretField
          label="Passphrase"
          value={passphrase}
          onChange={(next) => {
            setPassphrase(next);
            setError(null);
          }}
          shown={shown}
          onShownChange={setShown}
          autoFocus
        />
        <StrengthMeter passphrase={passphrase} />
        <SecretField
          label="Type it again"
          value={again}
          onChange={(next) => {
            setAgain(next);
            setError(null);
          }}
          shown={shown}
          error={error}
        />
      </div>
    );
    footer = (
      <Button onClick={() => void acceptPassphrase()} disabled={saving}>
        Next
      </Button>
    );
  } else if (step === 2) {
    body = (
      <div className="flex flex-col gap-4">
        <p className="text-sm text-muted-foreground">Opens your backups if you forget the passphrase. Keep it somewhere safe.</p>
        <CopyField label="Recovery key" value={recoveryKey} copiedMessage="Recovery key copied" />
        <label className="flex items-center gap-2 text-sm">
          <Checkbox checked={kept} onCheckedChange={setKept} />
          I've saved my recovery key somewhere safe
        </label>
      </div>
    );
    footer = (
      <DisabledReason disabled={!kept} reason="Tick the box once you've saved the key">
        <Button disabled={!kept} onClick={() => setStep(3)}>
          Next
        </Button>
      </DisabledReason>
    );
  } else {
    body = (
      <div className="flex flex-col gap-3">
        {canShareBackup() && (
          <Button variant="outline" disabled={busy} onClick={() => void copyOff("share")}>
            Back up to my WhatsApp or Google Drive
          </Button>
        )}
        <Button disabled={busy} onClick={() => void copyOff("save")}>
          Save a backup file
        </Button>
      </div>
    );
    footer = (
      <Button variant="ghost" onClick={() => close(false)}>
        Do it later
      </Button>
    );
  }

  return (
    <ResponsiveDialog
      open={open}
      onOpenChange={close}
      title="Protect your books"
      description={
        <span>
          Step {step} of 3: <span className="font-medium">{STEP_TITLES[step]}</span>
        </span>
      }
      footer={footer}
    >
      {body}
    </ResponsiveDialog>
  );
}
