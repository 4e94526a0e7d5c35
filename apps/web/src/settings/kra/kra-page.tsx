// KRA settings of a Kenyan book: what the gateway offers, the taxes KRA lists
// on the business's PIN (kept in the book with the profile's PIN and VAT
// registration), and the PINs proven for filing on iTax from here.
import { useState, type FormEvent, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { businessProfileQuery, metaQuery } from "@/books";
import {
  Badge,
  Button,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  Field,
  FieldError,
  FieldLabel,
  FormDialog,
  Input,
  OfflineReason,
  Select,
  Skeleton,
  useWriteGate,
} from "@/kit";
import { useBookText } from "@/kra/book-text";
import { isKraTestMode, KraError, kraGateway, kraOffers, type KraPin, type KraStatus } from "@/kra/kra-gateway";
import { KRA_OBLIGATIONS_META, readSavedObligations } from "@/kra/kra-meta";
import { setKraStatus, useKraStatus } from "@/kra/kra-status";
import { applyObligations } from "@/kra/kra-writes";
import { PinHint } from "@/kra/pin-hint";
import { PROOF_NAME_MAX, PROOF_PIN_MAX, proofOf, proofProblems, TAXPAYER_ID_MAX, TAXPAYER_TYPES, type ProofValues } from "@/kra/prove-pin";
import { TaxesOnPinPanel } from "@/kra/taxes-panel";
import { formMessage } from "@/notify/errors";
import { settingsArea } from "../areas";
import { SettingsFrame } from "../frame/settings-frame";

const APPLY_METHODS = ["setMeta", "setBusinessProfile"] as const;
const TEST_MODE_NOTE = "KRA test mode: nothing here is really filed or checked against live records.";

export function KraPage() {
  const area = settingsArea("kra");
  const status = useKraStatus();
  return (
    <SettingsFrame title={area.title} description={area.description}>
      {status === undefined ? (
        <Skeleton className="h-32 w-full" />
      ) : !status.enabled ? (
        <p className="text-sm text-muted-foreground">The KRA gateway isn't available for these books.</p>
      ) : (
        <>
          {kraOffers(status, "obligations") && <TaxesCard />}
          {(kraOffers(status, "tot") || kraOffers(status, "nil")) && <ProvenPinsCard status={status} />}
        </>
      )}
    </SettingsFrame>
  );
}

function TaxesCard() {
  const profile = useQuery(businessProfileQuery).data;
  const saved = readSavedObligations(useQuery({ ...metaQuery(KRA_OBLIGATIONS_META), meta: { inlineError: true } }).data);
  const gate = useWriteGate(APPLY_METHODS);
  return (
    <Card data-slot="kra-taxes-card">
      <CardHeader>
        <CardTitle>Your taxes on KRA</CardTitle>
      </CardHeader>
      <CardContent>
        {profile && gate !== "hidden" && (
          <OfflineReason gate={gate}>
            <TaxesOnPinPanel pin={profile.taxId} saved={saved} onUse={applyObligations} />
          </OfflineReason>
        )}
      </CardContent>
    </Card>
  );
}

function ProvenPinsCard({ status }: { status: KraStatus }) {
  const [proving, setProving] = useState(false);
  return (
    <Card data-slot="kra-pins-card">
      <CardHeader>
        <CardTitle>File on iTax</CardTitle>
        <CardDescription>Prove a PIN is yours to file for it.</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4 text-sm">
        {isKraTestMode(status) && <p className="rounded-md bg-amber-50 px-3 py-2 text-amber-900 dark:bg-amber-950 dark:text-amber-100">{TEST_MODE_NOTE}</p>}
        {status.pins.length > 0 && (
          <ul aria-label="Proven PINs" className="flex flex-col divide-y rounded-md border">
            {status.pins.map((pin) => (
              <ProvenPin key={pin.pin} pin={pin} />
            ))}
          </ul>
        )}
        <Button variant="outline" className="self-start" onClick={() => setProving(true)}>
          Prove another PIN
        </Button>
        {proving && <ProveDialog onClose={() => setProving(false)} />}
      </CardContent>
    </Card>
  );
}

function ProvenPin({ pin }: { pin: KraPin }) {
  const text = useBookText();
  return (
    <li className="flex flex-wrap items-center gap-x-3 gap-y-1 px-3 py-2">
      <span className="font-mono">{pin.pin}</span>
      <Badge variant={pin.state === "verified" ? "success" : "warning"}>{pin.state === "verified" ? "Can file" : "Being checked"}</Badge>
      <span className="min-w-0 basis-full break-words sm:basis-0 sm:flex-1">{pin.name}</span>
      {pin.verifiedAt && <span className="text-muted-foreground">{text.dayOf(pin.verifiedAt)}</span>}
    </li>
  );
}

const EMPTY_PROOF: ProofValues = { pin: "", taxpayerType: "KE", taxpayerId: "", name: "" };

function ProveDialog({ onClose }: { onClose: () => void }) {
  const [values, setValues] = useState<ProofValues>(EMPTY_PROOF);
  const [tried, setTried] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const problems = proofProblems(values);
  const shown = tried ? problems : {};
  const change = (name: keyof ProofValues) => (value: string) => setValues((current) => ({ ...current, [name]: value }));

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    setTried(true);
    if (saving || Object.keys(problems).length > 0) return;
    setSaving(true);
    setError(null);
    try {
      setKraStatus(await kraGateway.verifyPin(proofOf(values)));
    } catch (caught) {
      setError(caught instanceof KraError ? caught.message : formMessage(caught));
      setSaving(false);
      return;
    }
    onClose();
  };

  return (
    <FormDialog title="Prove a PIN is yours" submitLabel="Prove it's mine" savingLabel="Checking with KRA…" saving={saving} onSubmit={(event) => void submit(event)} onClose={onClose}>
      <TextInput id="proof-pin" label="KRA PIN" value={values.pin} maxLength={PROOF_PIN_MAX} problem={shown.pin} onChange={change("pin")} mono autoFocus>
        <PinHint pin={values.pin} />
      </TextInput>
      <Field>
        <FieldLabel id="proof-type-label">ID type</FieldLabel>
        <Select
          aria-labelledby="proof-type-label"
          items={TAXPAYER_TYPES.map((type) => ({ value: type.value, label: type.label }))}
          value={values.taxpayerType}
          onValueChange={(value) => change("taxpayerType")(value)}
        />
      </Field>
      <TextInput id="proof-id" label="ID number" value={values.taxpayerId} maxLength={TAXPAYER_ID_MAX} problem={shown.taxpayerId} onChange={change("taxpayerId")} />
      <TextInput id="proof-name" label="Name" value={values.name} maxLength={PROOF_NAME_MAX} problem={shown.name} onChange={change("name")} />
      {error && <FieldError messages={[error]} />}
    </FormDialog>
  );
}

interface TextInputProps {
  id: string;
  label: string;
  value: string;
  maxLength: number;
  problem: string | undefined;
  onChange: (value: string) => void;
  mono?: boolean;
  autoFocus?: boolean;
  children?: ReactNode;
}

function TextInput({ id, label, value, maxLength, problem, onChange, mono, autoFocus, children }: TextInputProps) {
  return (
    <Field>
      <FieldLabel htmlFor={id}>{label}</FieldLabel>
      <Input
        id={id}
        value={value}
        maxLength={maxLength}
        autoComplete="off"
        autoFocus={autoFocus}
        className={mono ? "font-mono uppercase" : undefined}
        aria-invalid={!!problem || undefined}
        aria-describedby={problem ? `${id}-error` : undefined}
        onChange={(event) => onChange(event.target.value)}
      />
      {children}
      <FieldError id={`${id}-error`} messages={problem ? [problem] : []} />
    </Field>
  );
}
