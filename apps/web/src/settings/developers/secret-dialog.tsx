// A secret shown once: a key or a signing secret in a copy field. The secret
// lives only in the state of whoever opened this and goes when it closes.
import type { ReactNode } from "react";
import { Button, CopyField, ResponsiveDialog } from "@/kit";

export interface ShownSecret {
  title: string;
  description: string;
  name?: string;
  secret: string;
  note?: ReactNode;
}

export function SecretDialog({ shown, onDone }: { shown: ShownSecret | null; onDone: () => void }) {
  return (
    <ResponsiveDialog
      open={shown !== null}
      onOpenChange={(open) => !open && onDone()}
      title={shown?.title}
      description={shown?.description}
      footer={<Button onClick={onDone}>Done</Button>}
    >
      {shown && (
        <div className="flex flex-col gap-3">
          {shown.name && <p className="font-medium">{shown.name}</p>}
          <CopyField value={shown.secret} label={shown.name ? "Key" : "Signing secret"} />
          {shown.note && <p className="text-sm text-muted-foreground">{shown.note}</p>}
        </div>
      )}
    </ResponsiveDialog>
  );
}

export const keyShown = (name: string, secret: string): ShownSecret => ({
  title: "Copy your key now",
  description: "This is the only time the full key is shown.",
  name,
  secret,
});
