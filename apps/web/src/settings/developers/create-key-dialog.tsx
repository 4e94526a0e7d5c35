// "Create key": a name, the operations the key may call, the extra scopes,
// when it expires and where it may be used from. The secret is made here once
// per dialog, so a retry after a failure sends the same key and request id.
import { useMemo, useRef, useState } from "react";
import { Alert, Button, Checkbox, FieldDescription, FieldLabel, Input, RadioGroup, ResponsiveDialog, Textarea } from "@/kit";
import { counted } from "@/kit/counted";
import { guarded } from "@/signin/step-up";
import { developerApi } from "@/developers/developer-api";
import { useDeveloperRequest } from "./developer-errors";
import { EXPIRY_CHOICES, EXTRA_SCOPES, NAME_RULE, expiresAtFor, keyGrant, parseAddresses, validKeyName, type ExpiryChoice } from "./key-rules";
import { LIVE_KEY_PREFIX, TEST_KEY_PREFIX, makeKeySecret } from "./key-secret";
import { ONE_BY_ONE, opId, opsByArea } from "./public-ops";

export interface CreateKeyProps {
  bookId: string;
  practice: boolean;
  grants: ReadonlySet<string>;
  onClose: () => void;
  onCreated: (name: string, secret: string) => void;
}

interface Attempt {
  requestId: string;
  secret: string;
}

export function CreateKeyDialog({ bookId, practice, grants, onClose, onCreated }: CreateKeyProps) {
  const [name, setName] = useState("");
  const [picked, setPicked] = useState<ReadonlySet<string>>(new Set());
  const [events, setEvents] = useState(false);
  const [webhooks, setWebhooks] = useState(false);
  const [expiry, setExpiry] = useState<ExpiryChoice>("365");
  const [addressText, setAddressText] = useState("");
  const { busy, error, run } = useDeveloperRequest();
  const attempt = useRef<Attempt | null>(null);
  const areas = useMemo(() => opsByArea(grants), [grants]);
  const addresses = parseAddresses(addressText);
  const canManageHooks = grants.has("api.manage");
  const nameOk = validKeyName(name);
  const ready = nameOk && addresses.ok && (picked.size > 0 || events || webhooks);

  const toggle = (ids: string[], on: boolean) => {
    const next = new Set(picked);
    for (const id of ids) {
      if (on) next.add(id);
      else next.delete(id);
    }
    setPicked(next);
  };

  const create = async () => {
    if (!ready || !addresses.ok) return;
    attempt.current ??= {
      requestId: crypto.randomUUID(),
      secret: makeKeySecret(practice ? TEST_KEY_PREFIX : LIVE_KEY_PREFIX),
    };
    const { requestId, secret } = attempt.current;
    const extras = [...(events ? [EXTRA_SCOPES.events] : []), ...(webhooks && canManageHooks ? [EXTRA_SCOPES.webhooks] : [])];
    const { ops, scopes } = keyGrant(picked, extras);
    await run(async () => {
      await guarded(() =>
        developerApi.createKey(bookId, {
          requestId,
          name: name.trim(),
          secret,
          scopes,
          ops,
          expiresAt: expiresAtFor(expiry, Date.now()),
          ipAllow: addresses.addresses,
        }),
      );
      attempt.current = null;
      onCreated(name.trim(), secret);
    });
  };

  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && onClose()}
      dismissible={!busy}
      title="Create key"
      desktopClassName="sm:max-w-2xl"
      footer={
        <>
          <Button variant="outline" disabled={busy} onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={!ready || busy} aria-busy={busy || undefined} onClick={() => void create()}>
            Create
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-5">
        <div className="flex flex-col gap-2">
          <FieldLabel htmlFor="key-name">Name</FieldLabel>
          <Input id="key-name" placeholder="Till 2" value={name} aria-invalid={name !== "" && !nameOk} onChange={(e) => setName(e.target.value)} />
          <FieldDescription>{NAME_RULE}</FieldDescription>
        </div>

        <fieldset className="flex flex-col gap-3">
          <legend className="text-sm font-medium">Operations</legend>
          <p className="text-sm text-muted-foreground">
            Pick what this key may call. Nothing is picked to start. <span data-testid="op-count">{counted(picked.size, "operation", "operations")}</span>
          </p>
          {areas.map((area) => {
            const bulk = area.ops.filter((op) => !ONE_BY_ONE.has(op.class)).map(opId);
            const allOn = bulk.length > 0 && bulk.every((id) => picked.has(id));
            return (
              <div key={area.label} className="rounded-md border p-3">
                <div className="mb-2 flex items-center justify-between">
                  <span className="text-sm font-medium">{area.label}</span>
                  {bulk.length > 1 && (
                    <Button variant="ghost" size="xs" onClick={() => toggle(bulk, !allOn)}>
                      {allOn ? `None of ${area.label.toLowerCase()}` : `All of ${area.label.toLowerCase()}`}
                    </Button>
                  )}
                </div>
                <ul className="grid gap-1.5">
                  {area.ops.map((op) => {
                    const id = opId(op);
                    return (
                      <li key={id}>
                        <label className="flex items-center gap-2 text-sm">
                          <Checkbox checked={picked.has(id)} onCheckedChange={(on) => toggle([id], on)} />
                          <span>{op.label}</span>
                          <code className="text-xs text-muted-foreground">{id}</code>
                          {ONE_BY_ONE.has(op.class) && <span className="text-xs text-amber-700">Pick one by one</span>}
                        </label>
                      </li>
                    );
                  })}
                </ul>
              </div>
            );
          })}
          <label className="flex items-center gap-2 text-sm">
            <Checkbox checked={events} onCheckedChange={setEvents} />
            Read the event feed <code className="text-xs text-muted-foreground">{EXTRA_SCOPES.events}</code>
          </label>
          {canManageHooks && (
            <label className="flex items-center gap-2 text-sm">
              <Checkbox checked={webhooks} onCheckedChange={setWebhooks} />
              Manage its webhooks <code className="text-xs text-muted-foreground">{EXTRA_SCOPES.webhooks}</code>
            </label>
          )}
        </fieldset>

        <div className="flex flex-col gap-2">
          <span id="key-expires" className="text-sm font-medium">
            Expires
          </span>
          <RadioGroup aria-labelledby="key-expires" options={EXPIRY_CHOICES} value={expiry} onValueChange={(v) => setExpiry(v as ExpiryChoice)} />
          {expiry === "never" && <FieldDescription>A key that never expires works until you revoke it.</FieldDescription>}
        </div>

        <div className="flex flex-col gap-2">
          <FieldLabel htmlFor="key-addresses">Allowed addresses</FieldLabel>
          <Textarea
            id="key-addresses"
            placeholder="196.201.214.20"
            value={addressText}
            aria-invalid={!addresses.ok || undefined}
            onChange={(e) => setAddressText(e.target.value)}
          />
          {addresses.ok ? (
            <FieldDescription>Optional. Up to 20 exact IP addresses, one per line. Leave empty for any address.</FieldDescription>
          ) : (
            <p className="text-sm text-destructive">{addresses.error}</p>
          )}
        </div>
        {error && <Alert variant="destructive">{error}</Alert>}
      </div>
    </ResponsiveDialog>
  );
}
