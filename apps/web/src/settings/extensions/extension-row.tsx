// One installed extension on "Switched on": its name, badge and lines, "Open", "Remove"
// with the note it needs, and the switch that pauses it or switches it on.
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { engineSentence } from "@/notify/engine-sentence";
import type { ExtSummary } from "@/ext-common/summary";
import { EXT_TEXTS } from "@/ext-common/words";
import { Badge, buttonClass, Button, Card, CardAction, CardDescription, CardHeader, CardTitle, NoteDialog, Switch } from "@/kit";
import { toast } from "@/notify/notify";
import { rowView, type PageFacts } from "./page-rules";
import { setEnabled } from "./switch-on";

export function ExtensionRow({
  summary,
  facts,
  ranToday,
  onSwitchOn,
}: {
  summary: ExtSummary;
  facts: PageFacts;
  ranToday: number | null;
  onSwitchOn: (summary: ExtSummary) => Promise<void>;
}) {
  const view = rowView(summary, facts, ranToday);
  const [removing, setRemoving] = useState(false);
  const [busy, setBusy] = useState(false);

  const toggle = async (on: boolean) => {
    setBusy(true);
    try {
      if (on) await onSwitchOn(summary);
      else {
        await setEnabled(summary.id, false, null);
        toast.success(`${summary.name} paused`);
      }
    } catch (error) {
      toast.error(engineSentence(error));
    } finally {
      setBusy(false);
    }
  };

  const remove = async (note: string) => {
    try {
      await db.extUninstall(summary.id, note);
      await invalidateBooks();
      toast.success(`${summary.name} removed`);
      setRemoving(false);
    } catch (error) {
      toast.error(engineSentence(error));
      throw error;
    }
  };

  return (
    <Card data-slot="extension">
      <CardHeader>
        <CardTitle className="flex flex-wrap items-center gap-2">
          {summary.name}
          {view.badge && <Badge variant="warning">{view.badge}</Badge>}
        </CardTitle>
        <CardDescription className="flex flex-col gap-0.5">
          <span>{view.shows}</span>
          {view.quarantine && <span className="text-amber-700 dark:text-amber-400">{view.quarantine}</span>}
        </CardDescription>
        <CardAction className="flex items-center gap-2">
          {view.open && (
            <Link to={view.open} className={buttonClass("outline", "sm")}>
              Open
            </Link>
          )}
          {view.remove && (
            <Button size="sm" variant="ghost" onClick={() => setRemoving(true)}>
              Remove
            </Button>
          )}
          {view.toggle && (
            // The switch is named by what it does next: "Pause" while on, "Switch on" while off.
            <label className="flex items-center gap-2 text-sm">
              <span aria-hidden>{summary.enabled ? EXT_TEXTS.pause : EXT_TEXTS.switchOn}</span>
              <Switch
                aria-label={`${summary.enabled ? EXT_TEXTS.pause : EXT_TEXTS.switchOn} ${summary.name}`}
                checked={summary.enabled}
                disabled={busy}
                onCheckedChange={(on) => void toggle(on)}
              />
            </label>
          )}
        </CardAction>
      </CardHeader>
      {removing && (
        <NoteDialog
          open
          onOpenChange={(open) => !open && setRemoving(false)}
          method="extUninstall"
          title={`Remove ${summary.name}?`}
          description="Its entries stay readable under Removed."
          label="Why are you removing it?"
          confirmLabel="Remove"
          destructive
          onConfirm={remove}
        />
      )}
    </Card>
  );
}
