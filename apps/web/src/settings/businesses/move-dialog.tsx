// "Move these books to the cloud": signed in with two-step sign-in on, the open
// device book is packed, uploaded into new cloud books and registered here;
// this device keeps its copy.
import { useRef, useState } from "react";
import { actions } from "@/page/page-actions";
import { businessStore, type BusinessRecord } from "@/device/businesses";
import { removeLocal } from "@/device/storage";
import { db } from "@/engine/client";
import { moveToCloud } from "@/engine/hosts/cloud-book";
import { Alert, AlertDescription, AlertTitle, Button, ResponsiveDialog } from "@/kit";
import { CheckIcon } from "@/kit/icons";
import { reportError } from "@/notify/notify";
import { cloudApi } from "@/online/cloud-api";
import { PROVISION_KEY, provisionKey } from "@/onboarding/cloud-setup";
import { SignInMethods } from "@/signin/methods";
import { useSession } from "@/signin/session";
import { guarded } from "@/signin/step-up";
import { TwoStepSetupDialog } from "@/signin/two-step";
import { MOVE_STEPS, moveBook, moveFailure, moveProgress, type MoveDeps, type MoveFailure } from "./move-steps";

const NO_ANSWER = "The cloud didn't respond. Try again in a moment.";

function moveDeps(business: BusinessRecord, orgId: string | null): MoveDeps {
  const name = business.name.trim();
  const country = business.packId ?? "ke";
  return {
    exportBook: async () => (await db.exportDatabase!()) as Uint8Array,
    provisionKey: () => provisionKey(name, country, orgId),
    createBook: async (key) => {
      const answer = await guarded(() => cloudApi.createBook({ name, country, ...(orgId === null ? {} : { orgId }) }, key));
      const bookId = typeof answer.bookId === "string" ? answer.bookId : "";
      const serverUrl = typeof answer.serverUrl === "string" ? answer.serverUrl : "";
      if (!bookId || !serverUrl) throw new Error(NO_ANSWER);
      return { bookId, serverUrl };
    },
    upload: (bookId, bytes) => guarded(() => moveToCloud(bookId, bytes)),
    finish: ({ bookId, serverUrl }) => {
      const known = businessStore.list().find((record) => record.mode === "cloud" && record.bookId === bookId);
      const cloud = known ?? businessStore.registerCloud({ bookId, serverUrl, name, packId: business.packId });
      businessStore.update(business.id, { movedTo: bookId });
      // Done: the next set of cloud books, of whatever name, gets a key of its own.
      removeLocal(PROVISION_KEY);
      return cloud.id;
    },
  };
}

type Stage = { kind: "ready" } | { kind: "running"; step: number } | { kind: "done"; cloudId: string } | { kind: "failed"; failure: MoveFailure };

export interface MoveDialogProps {
  business: BusinessRecord;
  /** The organisation the new books join; undefined while the user's cloud books are still being read. */
  orgId: string | null | undefined;
  onClose: () => void;
}

export function MoveDialog({ business, orgId, onClose }: MoveDialogProps) {
  const { session, loading } = useSession();
  const [stage, setStage] = useState<Stage>({ kind: "ready" });
  const [twoStep, setTwoStep] = useState(false);
  const running = stage.kind === "running";

  // "Try again" keeps the first attempt's organisation, so a list read between the two cannot change the key.
  const triedOrg = useRef<string | null | undefined>(undefined);
  const start = async (fresh: boolean) => {
    if (fresh) {
      removeLocal(PROVISION_KEY);
      triedOrg.current = undefined;
    }
    const org = triedOrg.current === undefined ? orgId : triedOrg.current;
    if (org === undefined) return;
    triedOrg.current = org;
    setStage({ kind: "running", step: 0 });
    try {
      const cloudId = await moveBook(moveDeps(business, org), (step) => setStage({ kind: "running", step }));
      setStage({ kind: "done", cloudId });
    } catch (error) {
      setStage({ kind: "failed", failure: moveFailure(error) });
    }
  };
  const openCloud = (cloudId: string) =>
    void actions.switchTo(cloudId).catch((error: unknown) => reportError(error, { source: "operation", operation: "save" }));

  let body;
  let footer;
  if (loading) {
    body = null;
  } else if (!session) {
    body = (
      <div className="flex flex-col gap-3">
        <p className="text-sm font-medium">Sign in to move these books</p>
        <SignInMethods callback="/settings/businesses?move=true" />
      </div>
    );
  } else if (!session.user.twoFactorEnabled && stage.kind === "ready") {
    body = (
      <div className="flex flex-col gap-3 text-sm">
        <p>Cloud books need two-step sign-in: a code from an authenticator app after you sign in.</p>
        <Button variant="outline" className="self-start" onClick={() => setTwoStep(true)}>
          Switch on two-step sign-in
        </Button>
        <TwoStepSetupDialog open={twoStep} onClose={() => setTwoStep(false)} />
      </div>
    );
  } else {
    const step = stage.kind === "running" ? stage.step : stage.kind === "done" ? MOVE_STEPS.length : -1;
    body = (
      <div className="flex flex-col gap-4 text-sm">
        {stage.kind === "ready" && <p>This device keeps a copy. New work happens in the cloud.</p>}
        {(stage.kind === "running" || stage.kind === "done") && (
          <>
            <div
              role="progressbar"
              aria-label="Moving to the cloud"
              aria-valuenow={moveProgress(Math.max(step, 0), stage.kind === "done")}
              aria-valuemin={0}
              aria-valuemax={100}
              className="h-2 overflow-hidden rounded-full bg-muted"
            >
              <div className="h-full bg-primary transition-all" style={{ width: `${moveProgress(Math.max(step, 0), stage.kind === "done")}%` }} />
            </div>
            <ol className="flex flex-col gap-2">
              {MOVE_STEPS.map((label, index) => (
                <li key={label} className="flex items-center gap-2" data-done={index < step || undefined}>
                  <span aria-hidden className="inline-flex size-4 text-emerald-600">
                    {index < step && <CheckIcon className="size-4" />}
                  </span>
                  <span className={index === step ? "font-medium" : index > step ? "text-muted-foreground" : undefined}>{label}</span>
                </li>
              ))}
            </ol>
          </>
        )}
        {stage.kind === "done" && <p className="font-medium">Your books are in the cloud</p>}
        {stage.kind === "failed" && (
          <Alert variant="destructive">
            <AlertTitle>Setting up your business didn't finish</AlertTitle>
            <AlertDescription>{stage.failure.text}</AlertDescription>
          </Alert>
        )}
      </div>
    );
    footer =
      stage.kind === "done" ? (
        <Button onClick={() => openCloud(stage.cloudId)}>Open cloud books</Button>
      ) : (
        <>
          <Button variant="outline" disabled={running} onClick={onClose}>
            Cancel
          </Button>
          {stage.kind === "failed" && stage.failure.startAgain ? (
            <Button onClick={() => void start(true)}>Start again</Button>
          ) : (
            <Button disabled={running || orgId === undefined} aria-busy={running || undefined} onClick={() => void start(false)}>
              {stage.kind === "failed" ? "Try again" : "Move to the cloud"}
            </Button>
          )}
        </>
      );
  }

  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && !running && onClose()}
      dismissible={!running}
      title="Move these books to the cloud"
      description="You stay the Owner and can invite your team."
      footer={footer}
    >
      {body}
    </ResponsiveDialog>
  );
}
