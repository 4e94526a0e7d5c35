// Making this computer the business's fiscal device: a new set-up with KRA, joining
// the main device as a till with its pairing code, or taking over KRA's own client
// on this PC. Each form checks what it can before the agent is asked; on success
// the person checks the taxpayer KRA answered before the device card opens. Where
// the set-up stands is the page's to hold (see SetupProgress), not these forms'.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { businessProfileQuery } from "@/books";
import type { EtimsDeviceStatus } from "@/etims/agent-records";
import { etimsAgent } from "@/etims/client";
import { putDeviceStatus } from "@/etims/etims-services";
import { isMobileHost } from "@/host/desktop";
import { Alert, AlertDescription, AlertTitle, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Checkbox, FieldError, Tabs, useConfirm, useReadDefault } from "@/kit";
import { toast } from "@/notify/notify";
import { checkImport, checkJoin, checkSetup, type Checked } from "./device-rules";
import { ETIMS_ENVIRONMENT, failureText, serviceBase, TestModeBadge, TextInput } from "./device-parts";

/**
 * A set-up the person sent: on its way to the agent, or answered by KRA and
 * waiting for the person's check; null before one is sent and after a failure.
 * The page holds it above its choice of card: a read of the device answering
 * meanwhile (the poll, a refetch on focus) finds the device set up, and a card
 * chosen from that read alone would take the person's set-up with it.
 */
export type SetupProgress = "sending" | { answered: EtimsDeviceStatus } | null;
type OnProgress = (progress: SetupProgress) => void;

type Send = <T>(checked: Checked<T>, call: (record: T) => Promise<EtimsDeviceStatus>) => Promise<void>;

function useSubmit(onProgress: OnProgress) {
  const [errors, setErrors] = useState<Record<string, string>>({});
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const send: Send = async (checked, call) => {
    setFailure(null);
    if (!checked.ok) {
      setErrors(checked.errors);
      return;
    }
    setErrors({});
    setBusy(true);
    onProgress("sending");
    try {
      onProgress({ answered: await call(checked.record) });
    } catch (error) {
      setFailure(failureText(error));
      onProgress(null);
      putDeviceStatus();
    } finally {
      setBusy(false);
    }
  };
  return { errors, failure, busy, send };
}

function FailureAlert({ text }: { text: string | null }) {
  return text ? (
    <Alert variant="destructive">
      <AlertDescription>{text}</AlertDescription>
    </Alert>
  ) : null;
}

function SetUpForm({ pending, onProgress }: { pending: EtimsDeviceStatus["pendingSetup"]; onProgress: OnProgress }) {
  // Until typed in: the set-up KRA already made, else the PIN the business gave
  // when its books were set up.
  const knownPin = useQuery(businessProfileQuery).data?.taxId;
  const [pin, setPin, holdPin] = useReadDefault(pending?.tin ?? knownPin, "");
  const [branch, setBranch, holdBranch] = useReadDefault(pending?.bhfId, "");
  const [serial, setSerial, holdSerial] = useReadDefault(pending?.serial, "");
  const [name, setName] = useState("");
  const [phone, setPhone] = useState("");
  const values = { pin, branch, serial, name, phone };
  const { errors, failure, busy, send } = useSubmit(onProgress);
  const confirm = useConfirm();
  const discard = async () => {
    const yes = await confirm.ask({ title: "Discard KRA's setup?", description: "KRA sets a device up once. To set it up again after this, ask KRA to reset it.", confirmLabel: "Discard", destructive: true });
    if (!yes) return;
    try {
      putDeviceStatus(await etimsAgent.cancelSetup());
      toast.success("Discarded.");
    } catch (error) {
      toast.error(failureText(error));
    }
  };
  return (
    <form
      className="flex flex-col gap-4"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        void send(checkSetup(values, { apiBase: serviceBase(), environment: ETIMS_ENVIRONMENT }), (record) => etimsAgent.setup(record));
      }}
    >
      {pending && (
        <Alert variant="warning" data-slot="etims-pending-setup">
          <AlertTitle>
            Finish connecting {pending.tin}, branch {pending.bhfId}
          </AlertTitle>
          <AlertDescription>
            <p>KRA has already set this device up. Set it up again with the same details to finish.</p>
            <Button type="button" variant="outline" size="sm" className="mt-2 w-fit" onClick={() => void discard()}>
              Discard
            </Button>
          </AlertDescription>
        </Alert>
      )}
      <div className="grid gap-4 md:grid-cols-2">
        <TextInput id="etims-pin" label="KRA PIN" value={values.pin} onChange={setPin} onFocus={holdPin} error={errors.pin} maxLength={14} />
        <TextInput id="etims-branch" label="Branch ID" value={values.branch} onChange={setBranch} onFocus={holdBranch} error={errors.branch} placeholder="00" maxLength={2} />
        <TextInput id="etims-serial" label="Device serial" value={values.serial} onChange={setSerial} onFocus={holdSerial} error={errors.serial} hint="From KRA's eTIMS Client approval." maxLength={100} />
        <TextInput id="etims-name" label="Name of this computer" value={values.name} onChange={setName} error={errors.name} placeholder="Front desk laptop" maxLength={60} />
        <TextInput id="etims-phone" label="Business mobile number" value={values.phone} onChange={setPhone} error={errors.phone} placeholder="0712 345 678" inputMode="tel" hint="KRA sends the device's messages here." />
      </div>
      <FailureAlert text={failure} />
      <Button type="submit" className="w-fit" disabled={busy}>
        {busy ? "Connecting to KRA…" : "Set up this computer"}
      </Button>
      {confirm.element}
    </form>
  );
}

function JoinForm({ onProgress }: { onProgress: OnProgress }) {
  const [values, setValues] = useState({ code: "", name: "" });
  const { errors, failure, busy, send } = useSubmit(onProgress);
  return (
    <form
      className="flex flex-col gap-4"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        void send(checkJoin(values, serviceBase()), (record) => etimsAgent.pairJoin(record));
      }}
    >
      <TextInput id="etims-code" label="Pairing code" value={values.code} onChange={(code) => setValues((old) => ({ ...old, code }))} error={errors.code} hint="From Tills on the main device. Valid for 10 minutes." maxLength={60} />
      <TextInput id="etims-join-name" label="Name of this computer" value={values.name} onChange={(name) => setValues((old) => ({ ...old, name }))} error={errors.name} placeholder="Front desk laptop" maxLength={60} />
      <FailureAlert text={failure} />
      <Button type="submit" className="w-fit" disabled={busy}>
        {busy ? "Joining…" : "Join"}
      </Button>
    </form>
  );
}

function ImportForm({ onProgress }: { onProgress: OnProgress }) {
  const [values, setValues] = useState({ name: "", phone: "", consent: false });
  const { errors, failure, busy, send } = useSubmit(onProgress);
  return (
    <form
      className="flex flex-col gap-4"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        void send(checkImport(values, serviceBase()), (record) => etimsAgent.importPaypoint(record));
      }}
    >
      <p className="text-sm text-muted-foreground">Moves the device from KRA&apos;s eTIMS Client on this PC into Tavoro. KRA&apos;s client must be closed.</p>
      <div className="grid gap-4 md:grid-cols-2">
        <TextInput id="etims-import-name" label="Name of this computer" value={values.name} onChange={(name) => setValues((old) => ({ ...old, name }))} error={errors.name} placeholder="Front desk laptop" maxLength={60} />
        <TextInput id="etims-import-phone" label="Business mobile number" value={values.phone} onChange={(phone) => setValues((old) => ({ ...old, phone }))} error={errors.phone} placeholder="0712 345 678" inputMode="tel" />
      </div>
      <label className="flex items-start gap-2 text-sm">
        <Checkbox checked={values.consent} onCheckedChange={(consent) => setValues((old) => ({ ...old, consent }))} aria-invalid={errors.consent ? true : undefined} />
        <span>I allow Tavoro to read KRA&apos;s eTIMS Client data on this PC and keep the device keys in this computer&apos;s keychain.</span>
      </label>
      <FieldError messages={errors.consent ? [errors.consent] : []} />
      <FailureAlert text={failure} />
      <Button type="submit" className="w-fit" disabled={busy}>
        {busy ? "Importing…" : "Import"}
      </Button>
    </form>
  );
}

function Confirmation({ status, onOpen }: { status: EtimsDeviceStatus; onOpen: () => void }) {
  return (
    <Card data-slot="etims-confirm">
      <CardHeader>
        <CardTitle>Check these are yours</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <dl className="grid grid-cols-[auto_1fr] gap-x-6 gap-y-2 text-sm">
          <dt className="text-muted-foreground">Taxpayer</dt>
          <dd>{status.taxpayerName || "—"}</dd>
          <dt className="text-muted-foreground">KRA PIN</dt>
          <dd className="tabular-nums">{status.tin}</dd>
          <dt className="text-muted-foreground">Branch</dt>
          <dd>{[status.branchName, status.bhfId].filter(Boolean).join(" · ")}</dd>
        </dl>
        <Button className="w-fit" onClick={onOpen}>
          Yes, use this device
        </Button>
      </CardContent>
    </Card>
  );
}

export function SetupCard({ device, progress, onProgress }: { device: EtimsDeviceStatus | undefined; progress: SetupProgress; onProgress: OnProgress }) {
  const [tab, setTab] = useState("setup");
  if (progress && progress !== "sending") {
    const { answered } = progress;
    return (
      <Confirmation
        status={answered}
        onOpen={() => {
          putDeviceStatus(answered);
          onProgress(null);
        }}
      />
    );
  }
  const tabs = [
    { id: "setup", label: "Set up", content: <SetUpForm pending={device?.pendingSetup ?? null} onProgress={onProgress} /> },
    { id: "join", label: "Join as a till", content: <JoinForm onProgress={onProgress} /> },
    ...(isMobileHost() ? [] : [{ id: "import", label: "Import from KRA's client", content: <ImportForm onProgress={onProgress} /> }]),
  ];
  return (
    <Card data-slot="etims-setup">
      <CardHeader>
        <CardTitle className="flex flex-wrap items-center gap-2">
          Sign eTIMS receipts on this computer <TestModeBadge />
        </CardTitle>
        <CardDescription>Use the device KRA approved for your eTIMS Client.</CardDescription>
      </CardHeader>
      <CardContent>
        {/* On a narrow window the three tabs go on to a second row rather than break their words. */}
        <Tabs items={tabs} selectedId={tab} onSelect={setTab} listLabel="How to set up" className="[&_[role=tab]]:py-1 [&_[role=tab]]:whitespace-nowrap [&_[role=tablist]]:h-auto [&_[role=tablist]]:max-w-full [&_[role=tablist]]:flex-wrap" />
      </CardContent>
    </Card>
  );
}
