// "Join your other device": the code another device shows (or its link), or the
// books' recovery key. Once joined, the books arrive from the newest cloud backup
// and the sync runner; the dialog waits a while for the company to appear.
import { useState } from "react";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/kit/overlays/dialog";
import { Button } from "@/kit/ui/button";
import { Spinner } from "@/kit/ui/loading";
import { toast } from "@/notify/notify";
import { InputRow, Notice } from "@/signin/parts";
import type { DeviceJoiner } from "./device-join";

export const JOIN_DEVICE_WORDS = {
  title: "Join your other device",
  body: "Use the code from your other device (Settings → Your other devices → Add a device), or your backup recovery key.",
  field: "Code or recovery key",
  hint: "The code under the QR code, or your 32-character recovery key.",
  join: "Join",
  joining: "Joining…",
  arriving: "Getting your books…",
  stillArriving: "Your books are still arriving. They'll keep coming in the background.",
} as const;

export function JoinDeviceDialog({ join, initialCode, onClose, onDone }: { join: DeviceJoiner; initialCode: string; onClose: () => void; onDone: () => void }) {
  const [text, setText] = useState(initialCode);
  const [phase, setPhase] = useState<"idle" | "joining" | "arriving">("idle");
  const [problem, setProblem] = useState<string | null>(null);
  const busy = phase !== "idle";
  const submit = async () => {
    if (busy || text.trim() === "") return;
    setPhase("joining");
    setProblem(null);
    try {
      const arrived = await join(text.trim(), () => setPhase("arriving"));
      if (!arrived) toast.info(JOIN_DEVICE_WORDS.stillArriving);
      onDone();
    } catch (error) {
      setProblem(error instanceof Error ? error.message : String(error));
      setPhase("idle");
    }
  };
  return (
    <Dialog open onOpenChange={(open) => !open && !busy && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{JOIN_DEVICE_WORDS.title}</DialogTitle>
          <DialogDescription>{JOIN_DEVICE_WORDS.body}</DialogDescription>
        </DialogHeader>
        <form
          className="grid gap-4"
          onSubmit={(event) => {
            event.preventDefault();
            void submit();
          }}
        >
          <InputRow label={JOIN_DEVICE_WORDS.field} hint={JOIN_DEVICE_WORDS.hint} value={text} onChange={setText} autoComplete="off" autoFocus disabled={busy} />
          {problem && <Notice tone="error">{problem}</Notice>}
          {phase === "arriving" ? (
            <p role="status" className="flex items-center gap-2 text-sm text-muted-foreground">
              <Spinner decorative /> {JOIN_DEVICE_WORDS.arriving}
            </p>
          ) : (
            <Button type="submit" disabled={busy || text.trim() === ""}>
              {phase === "joining" ? JOIN_DEVICE_WORDS.joining : JOIN_DEVICE_WORDS.join}
            </Button>
          )}
        </form>
      </DialogContent>
    </Dialog>
  );
}
