// "Remove <name>?": the last backup and how to make one, then a choice the user
// must make before the books are deleted from this device.
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { actions } from "@/page/page-actions";
import type { BusinessRecord } from "@/device/businesses";
import { Button, buttonClass, RadioGroup, ResponsiveDialog } from "@/kit";
import { reportError } from "@/notify/notify";
import { runBackup, useBackupBusy } from "../backups/backup-actions";
import { useProtection } from "../backups/use-protection";
import { shownName } from "./business-list";

function backupLine(at: string | null): string {
  const time = at ? Date.parse(at) : Number.NaN;
  if (Number.isNaN(time)) return "No backup on record for this business.";
  const day = new Intl.DateTimeFormat("en-KE", { day: "numeric", month: "long", year: "numeric" }).format(new Date(time));
  return `Last backup: ${day}`;
}

const CHOICES = [
  { value: "backed-up", label: "I have a backup of these books" },
  {
    value: "no-backup",
    label: (
      <span className="flex flex-col">
        <span>Remove without a backup</span>
        <span className="text-muted-foreground">These books can't be recovered.</span>
      </span>
    ),
  },
];

export function RemoveDialog({ business, open: isOpen, onClose }: { business: BusinessRecord; open: boolean; onClose: () => void }) {
  const [choice, setChoice] = useState("");
  const [removing, setRemoving] = useState(false);
  const name = shownName(business.name);
  const protection = useProtection(isOpen);
  const backingUp = useBackupBusy();
  const remove = async () => {
    setRemoving(true);
    try {
      await actions.remove(business.id);
    } catch (error) {
      reportError(error, { source: "operation", operation: "save" });
      setRemoving(false);
      return;
    }
    setRemoving(false);
    onClose();
  };
  const openIt = () => void actions.switchTo(business.id).catch((error: unknown) => reportError(error, { source: "operation", operation: "switch" }));
  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && !removing && onClose()}
      dismissible={!removing}
      title={`Remove ${name}?`}
      description="Its books are deleted from this device."
      footer={
        <>
          <Button variant="outline" disabled={removing} onClick={onClose}>
            Keep it
          </Button>
          <Button variant="destructive" disabled={choice === "" || removing} aria-busy={removing || undefined} onClick={() => void remove()}>
            {removing ? "Removing…" : "Remove business"}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-4 text-sm">
        <div className="flex flex-wrap items-center justify-between gap-2 rounded-md border p-3">
          <span>{backupLine(business.lastBackupAt)}</span>
          {isOpen && protection.data === "set" ? (
            <Button variant="outline" size="sm" disabled={backingUp} onClick={() => void runBackup("auto")}>
              Back up now
            </Button>
          ) : isOpen ? (
            <Link to="/settings/backups" search={{ protect: true } as never} className={buttonClass("outline", "sm")}>
              Set up backups
            </Link>
          ) : (
            <Button variant="outline" size="sm" onClick={openIt}>
              Open it to back up
            </Button>
          )}
        </div>
        <div className="flex flex-col gap-2">
          <span id="remove-choice" className="font-medium">
            Before you remove it
          </span>
          <RadioGroup aria-labelledby="remove-choice" options={CHOICES} value={choice} onValueChange={setChoice} />
        </div>
      </div>
    </ResponsiveDialog>
  );
}
