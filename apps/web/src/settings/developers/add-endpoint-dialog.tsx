// "Add endpoint": an https address on port 443 under a host name, the key whose
// view the endpoint gets, and all events or chosen types.
import { useState } from "react";
import { Alert, Button, Checkbox, FieldDescription, FieldLabel, Input, RadioGroup, ResponsiveDialog, useReadDefault } from "@/kit";
import { guarded } from "@/signin/step-up";
import type { ApiKey } from "@/developers/developer-api";
import { useDeveloperRequest } from "./developer-errors";
import { EVENT_TYPES, MAX_TYPES, webhookUrlProblem } from "./webhook-rules";
import type { WebhooksApi } from "@/developers/webhooks-api";

export interface AddEndpointProps {
  api: WebhooksApi;
  keys: ApiKey[];
  onClose: () => void;
  onAdded: (secret: string) => void;
}

export function AddEndpointDialog({ api, keys, onClose, onAdded }: AddEndpointProps) {
  const [url, setUrl] = useState("");
  const [keyId, setKeyId] = useReadDefault(keys[0]?.keyId, "");
  const [all, setAll] = useState(true);
  const [types, setTypes] = useState<ReadonlySet<string>>(new Set());
  const [touched, setTouched] = useState(false);
  const { busy, error, run } = useDeveloperRequest();
  const problem = webhookUrlProblem(url);
  const ready = problem === null && keyId !== "" && (all || (types.size > 0 && types.size <= MAX_TYPES));

  const pick = (type: string, on: boolean) => {
    const next = new Set(types);
    if (on) next.add(type);
    else next.delete(type);
    setTypes(next);
  };

  const add = async () => {
    setTouched(true);
    if (!ready) return;
    await run(async () => {
      const made = await guarded(() => api.create({ url: url.trim(), types: all ? ["*"] : [...types], keyId }));
      onAdded(made.secret);
    });
  };

  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && onClose()}
      dismissible={!busy}
      title="Add endpoint"
      footer={
        <>
          <Button variant="outline" disabled={busy} onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={busy || (touched && !ready)} onClick={() => void add()}>
            Add
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-5">
        <div className="flex flex-col gap-2">
          <FieldLabel htmlFor="hook-url">URL</FieldLabel>
          <Input
            id="hook-url"
            placeholder="https://example.com/tavoro/webhooks"
            value={url}
            aria-invalid={(touched || url !== "") && problem !== null ? true : undefined}
            onBlur={() => setTouched(true)}
            onChange={(e) => setUrl(e.target.value)}
          />
          {(touched || url !== "") && problem && <p className="text-sm text-destructive">{problem}</p>}
        </div>
        <div className="flex flex-col gap-2">
          <FieldLabel htmlFor="hook-key">API key</FieldLabel>
          <select id="hook-key" className="h-9 rounded-md border bg-background px-3 text-sm" value={keyId} onChange={(e) => setKeyId(e.target.value)}>
            {keys.map((key) => (
              <option key={key.keyId} value={key.keyId}>
                {key.name}
              </option>
            ))}
          </select>
          <FieldDescription>The endpoint sees what this key may see.</FieldDescription>
        </div>
        <div className="flex flex-col gap-2">
          <span id="hook-events" className="text-sm font-medium">
            Events
          </span>
          <RadioGroup
            aria-labelledby="hook-events"
            options={[
              { value: "all", label: "All events" },
              { value: "some", label: "Only these" },
            ]}
            value={all ? "all" : "some"}
            onValueChange={(value) => setAll(value === "all")}
          />
          {!all && (
            <ul className="grid gap-1.5 pl-6">
              {EVENT_TYPES.map(({ type, meaning }) => (
                <li key={type}>
                  <label className="flex items-start gap-2 text-sm">
                    <Checkbox checked={types.has(type)} onCheckedChange={(on) => pick(type, on)} />
                    <span>
                      <code className="text-xs">{type}</code> <span className="text-muted-foreground">{meaning}</span>
                    </span>
                  </label>
                </li>
              ))}
            </ul>
          )}
        </div>
        {error && <Alert variant="destructive">{error}</Alert>}
      </div>
    </ResponsiveDialog>
  );
}
