// "Rotate <name>?": a new secret with the key's own prefix, and how long the
// old one keeps working. The new secret is kept for retries of this dialog.
import { useRef, useState } from "react";
import { ConfirmDialog, RadioGroup } from "@/kit";
import { toast } from "@/notify/notify";
import { guarded } from "@/signin/step-up";
import { developerApi, type ApiKey } from "@/developers/developer-api";
import { developerError } from "./developer-errors";
import { OVERLAP_CHOICES, rotatedToast } from "./key-rules";
import { keyPrefixOf, makeKeySecret } from "./key-secret";

export interface RotateKeyProps {
  bookId: string;
  apiKey: ApiKey;
  onClose: () => void;
  onRotated: (name: string, secret: string) => void;
}

export function RotateKeyDialog({ bookId, apiKey, onClose, onRotated }: RotateKeyProps) {
  const [overlap, setOverlap] = useState("7");
  const [error, setError] = useState<string | null>(null);
  const secret = useRef<string | null>(null);

  const rotate = async () => {
    secret.current ??= makeKeySecret(keyPrefixOf(apiKey.prefix));
    const made = secret.current;
    const days = Number(overlap);
    setError(null);
    try {
      await guarded(() => developerApi.rotateKey(bookId, apiKey.keyId, made, days));
    } catch (failure) {
      setError(developerError(failure));
      throw failure;
    }
    toast.success(rotatedToast(days));
    onRotated(apiKey.name, made);
  };

  return (
    <ConfirmDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={`Rotate ${apiKey.name}?`}
      description="A new secret is made. Choose how long the old one keeps working."
      confirmLabel="Rotate"
      onConfirm={rotate}
    >
      <div className="flex flex-col gap-2">
        <span id="rotate-overlap" className="text-sm font-medium">
          Old secret works for
        </span>
        <RadioGroup aria-labelledby="rotate-overlap" options={OVERLAP_CHOICES} value={overlap} onValueChange={setOverlap} />
        {error && <p className="text-sm text-destructive">{error}</p>}
      </div>
    </ConfirmDialog>
  );
}
