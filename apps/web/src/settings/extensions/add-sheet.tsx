// The add sheet of one package text: the inspection to review, then adding (or updating)
// it, binding its settings when it has any, and switching it on, a sole owner adding the
// note the engine asks for.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { isNoteRequired } from "@/ext-common/errors";
import { engineSentence } from "@/notify/engine-sentence";
import type { Manifest } from "@/ext-common/manifest";
import { manifestQuery } from "@/ext-common/reads";
import { activationWaiting, type ExtSummary } from "@/ext-common/summary";
import { EXT_TEXTS } from "@/ext-common/words";
import { Button, RefusalAlert, RetryAlert, Sheet, SheetContent, SheetDescription, SheetTitle, Skeleton, Textarea, useUnsavedForm } from "@/kit";
import { toast } from "@/notify/notify";
import { useFrame } from "@/page/frame-context";
import { initialGrants, initialSetup, inspectionProblem, settingsObject, setupComplete, type ExtInspect, type Grants, type SetupValues } from "./add-rules";
import { AddReview } from "./add-review";
import { AddSetup } from "./add-setup";
import { setEnabled } from "./switch-on";

// "back" is the stage the switch step's "Back" returns to: the settings just bound, to change them.
type Stage = { step: "review" } | { step: "setup"; summary: ExtSummary } | { step: "switch"; summary: ExtSummary; back: ExtSummary | null };

function packageManifest(text: string): Manifest | null {
  try {
    const manifest = (JSON.parse(text) as { manifest?: unknown }).manifest;
    return typeof manifest === "object" && manifest !== null ? (manifest as Manifest) : null;
  } catch {
    return null;
  }
}

const hasSettings = (manifest: Manifest) => (manifest.slots?.length ?? 0) + (manifest.params?.length ?? 0) > 0;

function SwitchStep({ summary, onDone, onBack }: { summary: ExtSummary; onDone: () => void; onBack: (() => void) | null }) {
  const [note, setNote] = useState("");
  const [needNote, setNeedNote] = useState(false);
  const [busy, setBusy] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  const [current, setCurrent] = useState(summary);
  if (activationWaiting(current)) return <p className="text-sm font-medium">{EXT_TEXTS.waiting}</p>;
  const go = async () => {
    setBusy(true);
    setRefusal(null);
    try {
      const reply = await setEnabled(current.id, true, note.trim() ? note : null);
      if (reply.enabled) {
        toast.success(EXT_TEXTS.turnedOn(reply.name));
        onDone();
      } else {
        toast.success(EXT_TEXTS.asked);
        setCurrent(reply);
      }
    } catch (error) {
      if (isNoteRequired(error)) setNeedNote(true);
      else setRefusal(engineSentence(error));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="flex flex-col gap-3">
      <RefusalAlert refusal={refusal} />
      {needNote && (
        <div className="flex flex-col gap-1.5">
          <p className="text-sm">{EXT_TEXTS.soleOwner}</p>
          <label htmlFor="ext-switch-note" className="text-sm font-medium">
            {EXT_TEXTS.noteLabel}
          </label>
          <Textarea id="ext-switch-note" rows={2} value={note} placeholder={EXT_TEXTS.notePlaceholder} onChange={(event) => setNote(event.target.value)} />
        </div>
      )}
      <div className="flex flex-wrap gap-2">
        <Button disabled={busy || (needNote && !note.trim())} onClick={() => void go()}>
          {EXT_TEXTS.switchOn}
        </Button>
        {onBack && (
          <Button variant="outline" disabled={busy} onClick={onBack}>
            Back
          </Button>
        )}
      </div>
    </div>
  );
}

function SetupStep({
  summary,
  values,
  setValues,
  onNext,
}: {
  summary: ExtSummary;
  /** Held by the sheet, so coming back to this step shows what was chosen. */
  values: SetupValues | null;
  setValues: (values: SetupValues) => void;
  onNext: (summary: ExtSummary) => void;
}) {
  const manifest = useQuery(manifestQuery(summary.id));
  const [bound, setBound] = useState(values);
  const [busy, setBusy] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  // Settings changed and not yet bound: the sheet asks before it closes over them.
  useUnsavedForm("", values !== bound);
  if (manifest.isPending) return <Skeleton className="h-40" />;
  if (manifest.isError) return <RetryAlert title={EXT_TEXTS.loadError} onRetry={() => void manifest.refetch()} error={manifest.error} />;
  const shown = values ?? initialSetup(manifest.data);
  const next = async () => {
    setBusy(true);
    setRefusal(null);
    try {
      const reply = (await db.extBind(summary.id, settingsObject(manifest.data, shown))) as ExtSummary;
      await invalidateBooks();
      setValues(shown);
      setBound(shown);
      onNext(reply);
    } catch (error) {
      setRefusal(engineSentence(error));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="flex flex-col gap-4">
      <h3 className="text-sm font-medium">Set up</h3>
      <RefusalAlert refusal={refusal} />
      <AddSetup manifest={manifest.data} values={shown} onChange={setValues} />
      <div>
        <Button disabled={busy || !setupComplete(manifest.data, shown)} onClick={() => void next()}>
          Next
        </Button>
      </div>
    </div>
  );
}

export function AddSheet({ packageText, onClose }: { packageText: string; onClose: () => void }) {
  const frame = useFrame();
  const own = packageManifest(packageText);
  const inspect = useQuery({
    queryKey: ["db", "extInspect", packageText],
    queryFn: async () => (await db.extInspect(packageText)) as ExtInspect,
    meta: { inlineError: true },
  });
  const [stage, setStage] = useState<Stage>({ step: "review" });
  const [grants, setGrants] = useState<Grants | null>(null);
  const [setupValues, setSetupValues] = useState<SetupValues | null>(null);
  const [busy, setBusy] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  const reply = inspect.data;
  const name = reply?.name ?? (typeof own?.name === "string" ? own.name : "");
  const update = reply?.installedVersion != null;
  const method = update ? "extUpgrade" : "extInstall";
  const shownGrants = grants ?? (own ? initialGrants(own) : {});

  const add = async () => {
    setBusy(true);
    setRefusal(null);
    try {
      const summary = (await db[method]!(packageText, shownGrants)) as ExtSummary;
      await invalidateBooks();
      setStage(own && hasSettings(own) && !update ? { step: "setup", summary } : { step: "switch", summary, back: null });
    } catch (error) {
      setRefusal(engineSentence(error));
    } finally {
      setBusy(false);
    }
  };

  let body;
  if (inspect.isPending) body = <Skeleton className="h-64" />;
  else if (inspect.isError) body = <RetryAlert title={EXT_TEXTS.loadError} onRetry={() => void inspect.refetch()} error={inspect.error} />;
  else if (stage.step === "setup")
    body = <SetupStep summary={stage.summary} values={setupValues} setValues={setSetupValues} onNext={(summary) => setStage({ step: "switch", summary, back: summary })} />;
  else if (stage.step === "switch") {
    const back = stage.back;
    body = <SwitchStep summary={stage.summary} onDone={onClose} onBack={back ? () => setStage({ step: "setup", summary: back }) : null} />;
  }
  else {
    const addable = inspectionProblem(inspect.data) === null && frame.offers(method);
    body = (
      <>
        <AddReview reply={inspect.data} manifest={own} grants={shownGrants} onGrants={setGrants} />
        <RefusalAlert refusal={refusal} />
        <div className="flex flex-wrap gap-2">
          {addable && (
            <Button disabled={busy} onClick={() => void add()}>
              {update ? `Update ready for ${name}` : `Add ${name}`}
            </Button>
          )}
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
        </div>
      </>
    );
  }

  return (
    <Sheet open onOpenChange={(open) => !open && onClose()}>
      <SheetContent className="w-full overflow-y-auto p-6 sm:max-w-lg" aria-label={`Add ${name}`}>
        <SheetTitle className="pr-8">{`Add ${name}`}</SheetTitle>
        {reply?.version && <SheetDescription>{reply.version}</SheetDescription>}
        {body}
      </SheetContent>
    </Sheet>
  );
}
