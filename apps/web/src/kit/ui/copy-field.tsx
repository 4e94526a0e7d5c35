// A read-only value with a copy button (keys, links, codes). Where the clipboard is
// refused, the text is selected so the person can copy it themselves.
import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { toast } from "@/notify/notify";
import { cn } from "../cn";
import { CopyIcon } from "../icons";
import { Button } from "./button";
import { FieldLabel, Input } from "./controls";
import { FieldError } from "../form/layout";

export const COPY_FAILED = "Couldn't copy. The text is selected; copy it yourself.";
const COPIED_MS = 2000;

export interface CopyFieldProps {
  value: string;
  label?: ReactNode;
  description?: ReactNode;
  secret?: boolean;
  copiedMessage?: string;
  copyLabel?: string;
  className?: string;
}

async function writeClipboard(text: string, input: HTMLInputElement | null): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // Refused (no permission, insecure context): fall back to the selection.
  }
  if (!input) return false;
  input.focus();
  input.select();
  try {
    return typeof document.execCommand === "function" && document.execCommand("copy");
  } catch {
    return false;
  }
}

export function CopyField({ value, label, description, secret = false, copiedMessage = "Copied", copyLabel = "Copy", className }: CopyFieldProps) {
  const id = useId();
  const input = useRef<HTMLInputElement>(null);
  const [revealed, setRevealed] = useState(false);
  const [copied, setCopied] = useState(false);
  const [failed, setFailed] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = async () => {
    const done = await writeClipboard(value, secret && !revealed ? null : input.current);
    if (done) {
      setFailed(false);
      setCopied(true);
      toast.success(copiedMessage);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), COPIED_MS);
      return;
    }
    setRevealed(true);
    setFailed(true);
    // Select after the reveal has rendered the plain text.
    requestAnimationFrame(() => {
      input.current?.focus();
      input.current?.select();
    });
  };

  const shown = secret && !revealed;
  return (
    <div data-slot="copy-field" className={cn("flex flex-col gap-2", className)}>
      {label && <FieldLabel htmlFor={id}>{label}</FieldLabel>}
      <div className="flex gap-2">
        <Input
          ref={input}
          id={id}
          readOnly
          type={shown ? "password" : "text"}
          value={value}
          className="font-mono"
          onFocus={(event) => event.currentTarget.select()}
          aria-describedby={failed ? `${id}-failed` : undefined}
        />
        {secret && (
          <Button variant="outline" onClick={() => setRevealed(!revealed)}>
            {revealed ? "Hide" : "Show"}
          </Button>
        )}
        <Button variant="outline" onClick={() => void copy()}>
          <CopyIcon />
          {copied ? copiedMessage : copyLabel}
        </Button>
      </div>
      {description && <p className="text-sm text-muted-foreground">{description}</p>}
      {failed && <FieldError id={`${id}-failed`} messages={[COPY_FAILED]} />}
    </div>
  );
}
