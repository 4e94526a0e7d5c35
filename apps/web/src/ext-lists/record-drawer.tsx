// One record of a list: its name, stage and marks, its fields by form groups, and for a
// caller who may write the steps it can move by, "Edit" and "Discard".
import { useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { engineSentence } from "@/notify/engine-sentence";
import { formGroups, type Manifest, type RecordType, type Transition } from "@/ext-common/manifest";
import type { XrRecord } from "@/ext-common/summary";
import { fieldLabel } from "@/ext-common/words";
import { Badge, Button, RefusalAlert, Sheet, SheetContent, SheetTitle, Textarea, useUnsavedForm } from "@/kit";
import { toast } from "@/notify/notify";
import { recordActions, recordName, stageName, type Holds } from "./list-rules";
import { displayValue, type DisplayContext } from "./value-display";

export interface DrawerProps {
  manifest: Manifest;
  type: RecordType;
  record: XrRecord;
  canWrite: boolean;
  holds: Holds;
  display: DisplayContext;
  onEdit: () => void;
  onClose: () => void;
}

export function RecordDrawer({ manifest, type, record, canWrite, holds, display, onEdit, onClose }: DrawerProps) {
  const actions = canWrite ? recordActions(type, record, holds) : { moves: [], edit: false, discard: null };
  const [note, setNote] = useState("");
  const [busy, setBusy] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  const written = note.trim() !== "";
  // A note typed for a step not yet taken: the sheet asks before it closes over it.
  useUnsavedForm("", written);
  const name = recordName(type, record);

  const run = async (work: () => Promise<unknown>, done: string) => {
    setBusy(true);
    setRefusal(null);
    try {
      await work();
      await invalidateBooks();
      toast.success(done);
      setNote("");
    } catch (error) {
      setRefusal(engineSentence(error));
    } finally {
      setBusy(false);
    }
  };
  const move = (transition: Transition) =>
    run(() => db.xrTransition({ id: record.id, action: transition.action, ...(written ? { note } : {}) }), `Moved to ${stageName(transition.to)}`);
  const discard = () => run(() => db.xrDiscard(record.id, written ? note : null), "Discarded");
  const anyAction = actions.moves.length > 0 || actions.edit || actions.discard !== null;

  return (
    <Sheet open onOpenChange={(open) => !open && onClose()}>
      <SheetContent className="w-full overflow-y-auto p-6 sm:max-w-lg" aria-label={name}>
        <SheetTitle className="flex flex-wrap items-center gap-2 pr-8 break-words">
          {name}
          {record.state && <Badge variant="secondary">{stageName(record.state)}</Badge>}
          {record.discarded && <Badge variant="outline">Discarded</Badge>}
          {record.autoApproved && <Badge variant="success">Approved at once</Badge>}
        </SheetTitle>
        {formGroups(manifest, type).map((group, index) => (
          <section key={index} className="flex flex-col gap-1">
            {group.label && <h3 className="text-sm font-semibold">{group.label}</h3>}
            <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-sm">
              {group.fields.map((field) => (
                <div key={field.key} className="contents">
                  <dt className="text-muted-foreground">{fieldLabel(field)}</dt>
                  <dd className="break-words">{displayValue(field, record.fields[field.key], display)}</dd>
                </div>
              ))}
            </dl>
          </section>
        ))}
        {anyAction && (
          <div className="flex flex-col gap-3 border-t pt-4">
            {(actions.moves.length > 0 || actions.discard) && (
              <div className="flex flex-col gap-1.5">
                <label htmlFor="xr-step-note" className="text-sm font-medium">
                  Note
                </label>
                <Textarea id="xr-step-note" rows={2} placeholder="Why?" value={note} onChange={(event) => setNote(event.target.value)} />
              </div>
            )}
            <RefusalAlert refusal={refusal} />
            <div className="flex flex-wrap gap-2">
              {actions.moves.map((transition) => (
                <Button key={transition.action} disabled={busy || (transition.note === true && !written)} onClick={() => void move(transition)}>
                  Move to {stageName(transition.to)}
                </Button>
              ))}
              {actions.edit && (
                <Button variant="outline" disabled={busy} onClick={onEdit}>
                  Edit
                </Button>
              )}
              {actions.discard && (
                <Button
                  variant="destructive"
                  disabled={busy || (actions.discard.step?.note === true && !written)}
                  onClick={() => void discard()}
                >
                  Discard
                </Button>
              )}
            </div>
          </div>
        )}
      </SheetContent>
    </Sheet>
  );
}
