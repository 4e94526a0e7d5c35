// One input of the record form per field type: text with the keyboard its pattern wants,
// long text, numbers, money with the currency before it, dates, switches, choices, a
// searchable chooser of linked records, a photo or file, and lines of sub-fields.
import { useRef, useState } from "react";
import { db } from "@/engine/client";
import { engineSentence } from "@/notify/engine-sentence";
import { useLinkChoices } from "@/ext-common/link-choices";
import type { Field } from "@/ext-common/manifest";
import { fieldLabel } from "@/ext-common/words";
import { Button, ComboboxPicker, DatePicker, FieldError, Input, InputGroup, InputGroupAddon, Select, Switch, Textarea } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { emptyLine, MAX_ATTACHMENT_BYTES, MAX_LINES, textLimit, tidyMoneyText, type FormValue, type LineValues } from "./form-rules";

export interface InputProps {
  field: Field;
  id: string;
  value: FormValue;
  onChange: (value: FormValue) => void;
  symbol: string;
  invalid: boolean;
}

const KEYBOARDS = { phone_ke: "tel", email: "email" } as const;

function LinkInput({ field, id, value, onChange, invalid }: InputProps) {
  const links = useLinkChoices(field.to ?? "");
  return (
    <ComboboxPicker
      id={id}
      aria-labelledby={`${id}-label`}
      aria-invalid={invalid || undefined}
      placeholder="Choose"
      searchPlaceholder="Search"
      options={links.choices.map((choice) => ({ value: choice.id, label: choice.label }))}
      value={typeof value === "string" && value ? value : null}
      onValueChange={(chosen) => onChange(chosen ?? "")}
    />
  );
}

function AttachmentInput({ id, value, onChange }: InputProps) {
  const frame = useFrame();
  const file = useRef<HTMLInputElement>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const take = async (chosen: File | undefined) => {
    if (!chosen) return;
    setProblem(null);
    if (chosen.size > MAX_ATTACHMENT_BYTES) {
      setProblem("Choose a file of 1.5 MB or less");
      return;
    }
    setBusy(true);
    try {
      const bytes = new Uint8Array(await chosen.arrayBuffer());
      const stored = (await db.addAttachment({ mime: chosen.type || "application/octet-stream", bytes })) as { id: string };
      onChange(stored.id);
    } catch (error) {
      setProblem(engineSentence(error));
    } finally {
      setBusy(false);
    }
  };
  if (!frame.offers("addAttachment")) return <p className="text-sm text-muted-foreground">{value ? "Photo or file" : "—"}</p>;
  return (
    <div className="flex flex-col gap-1">
      <div className="flex items-center gap-2">
        {value && <span className="text-sm">Photo or file</span>}
        <Button id={id} size="sm" variant="outline" disabled={busy} onClick={() => file.current?.click()}>
          {value ? "Replace" : "Take a photo or choose a file"}
        </Button>
      </div>
      <input
        ref={file}
        type="file"
        accept="image/*,application/pdf"
        capture="environment"
        className="hidden"
        aria-label="Photo or file"
        onChange={(event) => {
          void take(event.target.files?.[0]);
          event.target.value = "";
        }}
      />
      {problem && <FieldError messages={[problem]} />}
    </div>
  );
}

function LinesInput({ field, id, value, onChange, symbol }: InputProps) {
  const lines = Array.isArray(value) ? value : [];
  const setLine = (index: number, line: LineValues) => onChange(lines.map((each, at) => (at === index ? line : each)));
  return (
    <div className="flex flex-col gap-2" data-slot="lines">
      {lines.map((line, index) => (
        <div key={index} className="flex flex-wrap items-end gap-2 rounded-md border p-2">
          {(field.fields ?? []).map((sub) => {
            const subId = `${id}-${index}-${sub.key}`;
            return (
              <div key={sub.key} className="flex min-w-32 flex-1 flex-col gap-1">
                <label id={`${subId}-label`} htmlFor={subId} className="text-xs font-medium">
                  {fieldLabel(sub)}
                  {sub.required && " *"}
                </label>
                <FieldInput field={sub} id={subId} value={line[sub.key] ?? ""} symbol={symbol} invalid={false} onChange={(next) => setLine(index, { ...line, [sub.key]: next })} />
              </div>
            );
          })}
          <Button size="sm" variant="ghost" onClick={() => onChange(lines.filter((_, at) => at !== index))}>
            Remove line
          </Button>
        </div>
      ))}
      {lines.length < MAX_LINES && (
        <Button size="sm" variant="outline" className="self-start" onClick={() => onChange([...lines, emptyLine(field)])}>
          Add a line
        </Button>
      )}
    </div>
  );
}

export function FieldInput(props: InputProps) {
  const { field, id, value, onChange, symbol, invalid } = props;
  const text = typeof value === "string" ? value : "";
  const aria = { id, "aria-invalid": invalid || undefined };
  switch (field.type) {
    case "longtext":
      return <Textarea {...aria} rows={3} maxLength={textLimit(field)} value={text} onChange={(event) => onChange(event.target.value)} />;
    case "number":
      return <Input {...aria} inputMode="numeric" value={text} onChange={(event) => onChange(event.target.value)} />;
    case "quantity":
      return <Input {...aria} inputMode="decimal" value={text} onChange={(event) => onChange(event.target.value)} />;
    case "money":
      return (
        <InputGroup>
          <InputGroupAddon>{symbol}</InputGroupAddon>
          <Input {...aria} inputMode="decimal" placeholder="0.00" value={text} onChange={(event) => onChange(event.target.value)} onBlur={() => onChange(tidyMoneyText(text))} />
        </InputGroup>
      );
    case "date":
      return <DatePicker id={id} aria-labelledby={`${id}-label`} value={text} onValueChange={(day) => onChange(day ?? "")} />;
    case "boolean":
      return <Switch id={id} aria-labelledby={`${id}-label`} checked={value === true} onCheckedChange={onChange} />;
    case "choice":
      return (
        <Select
          id={id}
          aria-labelledby={`${id}-label`}
          placeholder="Choose"
          value={text}
          items={(field.options ?? []).map((option) => ({ value: option.value, label: option.label }))}
          onValueChange={onChange}
        />
      );
    case "link":
      return <LinkInput {...props} />;
    case "attachment":
      return <AttachmentInput {...props} />;
    case "lines":
      return <LinesInput {...props} />;
    default: {
      const keyboard = field.pattern && field.pattern in KEYBOARDS ? KEYBOARDS[field.pattern as keyof typeof KEYBOARDS] : undefined;
      const upper = field.pattern === "plate_ke" || field.pattern === "kra_pin";
      return (
        <Input
          {...aria}
          type={keyboard ?? "text"}
          inputMode={keyboard}
          autoCapitalize={upper ? "characters" : undefined}
          maxLength={textLimit(field)}
          value={text}
          onChange={(event) => onChange(event.target.value)}
        />
      );
    }
  }
}
