// Two-step sign-in: the set-up dialog (intro, the key for the authenticator
// app, the recovery codes) and the card that switches it on, off, or makes new
// recovery codes. The secret and the codes live only in this dialog's state:
// never stored, logged or counted.
import { useState } from "react";
import { toast } from "@/notify/notify";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/kit/overlays/dialog";
import { Badge } from "@/kit/ui/badge";
import { Button } from "@/kit/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/kit/ui/card";
import { QrCode } from "@/kit/ui/qr-code";
import { authClient, authCode } from "./auth-client";
import { InputRow, Notice } from "./parts";
import { APP_CODE_MAX, RECOVERY_CODE_MAX, cleanCode, proofCode, twoStepMessage } from "./rules";
import { guarded, isStepUpCancelled } from "./step-up";
import { refreshSession, useSession } from "./session";

/** The `secret` of an otpauth address, shown in groups of four. */
export function totpSecret(uri: string): string {
  try {
    return new URL(uri).searchParams.get("secret") ?? "";
  } catch {
    return "";
  }
}

export function groupsOfFour(secret: string): string {
  return secret.replace(/(.{4})(?=.)/g, "$1 ");
}

export const RECOVERY_FILE = "tavoro-recovery-codes.txt";

function downloadCodes(codes: string[]): void {
  const url = URL.createObjectURL(new Blob([`${codes.join("\n")}\n`], { type: "text/plain" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = RECOVERY_FILE;
  link.click();
  URL.revokeObjectURL(url);
}

function RecoveryCodes({ codes, onDone }: { codes: string[]; onDone: () => void }) {
  return (
    <>
      <DialogHeader>
        <DialogTitle>Save your recovery codes</DialogTitle>
        <DialogDescription>
          Each code signs you in once if you lose your phone. Keep them somewhere safe, away from your phone.
        </DialogDescription>
      </DialogHeader>
      <ul className="grid grid-cols-2 gap-2 font-mono text-sm">
        {codes.map((code) => (
          <li key={code}>{code}</li>
        ))}
      </ul>
      <DialogFooter>
        <Button variant="outline" onClick={() => void navigator.clipboard?.writeText(codes.join("\n"))}>
          Copy codes
        </Button>
        <Button variant="outline" onClick={() => downloadCodes(codes)}>
          Download
        </Button>
        <Button onClick={onDone}>I've saved them</Button>
      </DialogFooter>
    </>
  );
}

type SetupStage = { step: "intro" } | { step: "scan"; uri: string; codes: string[] } | { step: "codes"; codes: string[] };

export function TwoStepSetupDialog({ open, onClose }: { open: boolean; onClose: (switchedOn: boolean) => void }) {
  const [stage, setStage] = useState<SetupStage>({ step: "intro" });
  const [code, setCode] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [showKey, setShowKey] = useState(false);

  const close = (on: boolean) => {
    setStage({ step: "intro" });
    setCode("");
    setError(null);
    setShowKey(false);
    onClose(on);
  };

  const enable = async () => {
    setBusy(true);
    setError(null);
    try {
      const answer = await guarded(() => authClient.enableTwoStep());
      setStage({ step: "scan", uri: answer.totpURI, codes: answer.backupCodes });
    } catch (failure) {
      if (!isStepUpCancelled(failure)) setError(twoStepMessage(authCode(failure)));
    } finally {
      setBusy(false);
    }
  };

  const verify = async (codes: string[]) => {
    setBusy(true);
    setError(null);
    try {
      await authClient.verifyTotp(cleanCode(code));
      await refreshSession();
      setStage({ step: "codes", codes });
    } catch (failure) {
      setError(twoStepMessage(authCode(failure)));
    } finally {
      setBusy(false);
    }
  };

  const dismissible = stage.step !== "codes" && !busy;
  return (
    <Dialog open={open} onOpenChange={(next) => !next && dismissible && close(false)}>
      {open && (
        <DialogContent dismissible={dismissible} showCloseButton={stage.step !== "codes"}>
          {stage.step === "intro" && (
            <>
              <DialogHeader>
                <DialogTitle>Switch on two-step sign-in</DialogTitle>
                <DialogDescription>
                  You need an authenticator app on your phone, such as Google Authenticator or Microsoft Authenticator.
                </DialogDescription>
              </DialogHeader>
              {error && <Notice>{error}</Notice>}
              <Button onClick={() => void enable()} disabled={busy}>
                Continue
              </Button>
            </>
          )}
          {stage.step === "scan" && (
            <>
              <DialogHeader>
                <DialogTitle>Switch on two-step sign-in</DialogTitle>
                <DialogDescription>Scan this with your authenticator app.</DialogDescription>
              </DialogHeader>
              <QrCode value={stage.uri} level="M" border={2} label="QR code for your authenticator app" className="justify-self-center" />
              <Button variant="link" className="justify-self-start px-0" onClick={() => setShowKey(true)}>
                Can't scan? Enter this key instead
              </Button>
              {showKey && (
                <div className="flex items-center gap-2">
                  <code className="rounded bg-muted px-2 py-1 text-sm">{groupsOfFour(totpSecret(stage.uri))}</code>
                  <Button size="sm" variant="outline" onClick={() => void navigator.clipboard?.writeText(totpSecret(stage.uri))}>
                    Copy key
                  </Button>
                </div>
              )}
              <InputRow
                label="Code from your app"
                inputMode="numeric"
                autoComplete="one-time-code"
                maxLength={APP_CODE_MAX}
                value={code}
                onChange={setCode}
                onEnter={() => cleanCode(code).length >= 6 && void verify(stage.codes)}
              />
              {error && <Notice>{error}</Notice>}
              <Button onClick={() => void verify(stage.codes)} disabled={busy || cleanCode(code).length < 6}>
                Verify
              </Button>
            </>
          )}
          {stage.step === "codes" && (
            <RecoveryCodes
              codes={stage.codes}
              onDone={() => {
                toast.success("Two-step sign-in is on");
                close(true);
              }}
            />
          )}
        </DialogContent>
      )}
    </Dialog>
  );
}

type Proof = "codes" | "off";

function ProofDialog({ kind, onClose }: { kind: Proof | null; onClose: () => void }) {
  const [code, setCode] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [codes, setCodes] = useState<string[] | null>(null);
  const close = () => {
    setCode("");
    setError(null);
    setCodes(null);
    onClose();
  };
  const submit = async () => {
    setBusy(true);
    setError(null);
    try {
      if (kind === "codes") {
        setCodes(await guarded(() => authClient.newBackupCodes(proofCode(code))));
      } else {
        await guarded(() => authClient.disableTwoStep(proofCode(code)));
        toast.success("Two-step sign-in is off");
        close();
      }
      await refreshSession();
    } catch (failure) {
      if (!isStepUpCancelled(failure)) setError(twoStepMessage(authCode(failure)));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog open={kind !== null} onOpenChange={(next) => !next && !codes && close()}>
      {kind !== null && (
        <DialogContent dismissible={!busy && !codes} showCloseButton={!codes}>
          {codes ? (
            <RecoveryCodes codes={codes} onDone={close} />
          ) : (
            <>
              <DialogHeader>
                <DialogTitle>{kind === "codes" ? "Make new recovery codes?" : "Switch off two-step sign-in?"}</DialogTitle>
                <DialogDescription>
                  {kind === "codes"
                    ? "Enter a code from your authenticator app, or a recovery code. Your old recovery codes stop working."
                    : "Enter a code from your authenticator app, or a recovery code. Owners and Admins can't open cloud books without it."}
                </DialogDescription>
              </DialogHeader>
              <InputRow
                label="Authenticator or recovery code"
                maxLength={RECOVERY_CODE_MAX}
                value={code}
                onChange={setCode}
                autoComplete="one-time-code"
              />
              {error && <Notice>{error}</Notice>}
              <Button
                variant={kind === "off" ? "destructive" : "default"}
                onClick={() => void submit()}
                disabled={busy || code.trim().length < 6}
              >
                {kind === "codes" ? "Make new codes" : "Switch off"}
              </Button>
            </>
          )}
        </DialogContent>
      )}
    </Dialog>
  );
}

export function TwoStepCard() {
  const { session } = useSession();
  const [setup, setSetup] = useState(false);
  const [proof, setProof] = useState<Proof | null>(null);
  const on = session?.user.twoFactorEnabled === true;
  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          Two-step sign-in <Badge variant={on ? "success" : "secondary"}>{on ? "On" : "Off"}</Badge>
        </CardTitle>
        <CardDescription>
          After Google or Facebook, you also enter a code from an authenticator app on your phone. Owners and Admins of
          cloud books need it.
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-wrap gap-2">
        {on ? (
          <>
            <Button variant="outline" onClick={() => setProof("codes")}>
              New recovery codes
            </Button>
            <Button variant="outline" onClick={() => setProof("off")}>
              Switch off
            </Button>
          </>
        ) : (
          <Button onClick={() => setSetup(true)} disabled={!session}>
            Switch on
          </Button>
        )}
      </CardContent>
      <TwoStepSetupDialog open={setup} onClose={() => setSetup(false)} />
      <ProofDialog kind={proof} onClose={() => setProof(null)} />
    </Card>
  );
}
