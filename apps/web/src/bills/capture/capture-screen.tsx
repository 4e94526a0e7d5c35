// Capture a bill ("/bills/capture"): a PDF or photo of a supplier's bill is read twice
// by the assistant service, the engine reconciles the readings and checks them against
// the book, and the person corrects the bill and saves it as a draft, then lands on it.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { DbError } from "@/base/db-error";
import { db } from "@/engine/client";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import { assistantOnQuery } from "@/page/shared-reads";
import { Alert, AlertDescription, buttonClass, Card, CardContent, CardDescription, CardHeader, CardTitle, FileDropZone } from "@/kit";
import { formMessage } from "@/notify/errors";
import { BillsCrumb } from "../shared";
import { readBillFile } from "./bill-reader";
import { etimsRecordOf, FILE_ACCEPT, type CapturedBill, type EtimsBill, type KraPurchase } from "./capture-rules";
import { CaptureReview } from "./capture-review";

type Step =
  | { kind: "choose"; error: string | null }
  | { kind: "reading"; fileName: string }
  | { kind: "review"; fileName: string; passes: object[]; etims: EtimsBill | null; bill: CapturedBill };

// The engine's refusals read as the forms word them; the service's and the file's own
// sentences are shown as they come.
function readingError(error: unknown): string {
  return error instanceof Error && !(error instanceof DbError) && error.message ? error.message : formMessage(error);
}

function ChooseCard({ busy, error, onFile }: { busy: string | null; error: string | null; onFile: (file: File | undefined) => void }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>Choose the bill</CardTitle>
        <CardDescription>A PDF or a photo of one supplier's bill, up to 8 MB. Tavoro's assistant reads it; you check what it read before anything is saved.</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {error && (
          <Alert variant="destructive" data-slot="capture-error">
            <AlertDescription>{error}</AlertDescription>
          </Alert>
        )}
        <FileDropZone prompt="Drop the bill here" label="Bill file" accept={FILE_ACCEPT} busy={busy && `Reading ${busy}…`} onFile={onFile} />
      </CardContent>
    </Card>
  );
}

export function CaptureScreen() {
  const frame = useFrame();
  const navigate = useNavigate();
  const [step, setStep] = useState<Step>({ kind: "choose", error: null });
  // The assistant reads the bill, so a book that switched it off captures none.
  const assistantOn = useQuery(assistantOnQuery);

  // KRA's eTIMS record of the bill read, when the book holds KRA's purchases: the
  // capture prefers KRA's values, and the bill saved from it meets the purchase
  // invoice check. A lookup that fails leaves the readings to stand alone.
  const kraRecordOf = async (passes: readonly object[]): Promise<EtimsBill | null> => {
    if (!frame.offers("etimsPurchases")) return null;
    try {
      return etimsRecordOf(passes, ((await db.etimsPurchases()) ?? []) as KraPurchase[]);
    } catch {
      return null;
    }
  };

  const read = async (file: File | undefined) => {
    if (!file) return;
    setStep({ kind: "reading", fileName: file.name });
    try {
      const passes = await readBillFile(file);
      const etims = await kraRecordOf(passes);
      const bill = (await db.aiBillCapture({ passes, ...(etims ? { etims } : {}) })) as CapturedBill;
      setStep({ kind: "review", fileName: file.name, passes, etims, bill });
    } catch (error) {
      setStep({ kind: "choose", error: readingError(error) });
    }
  };

  const title = "Capture a bill";
  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4">
      <PageHeader title={title} breadcrumb={<BillsCrumb />} description="Turn a supplier's PDF or photo into a draft bill." />
      {!(frame.offers("aiBillCaptureSave") && frame.offers("createBill")) ? (
        <Alert>
          <AlertDescription>Bill capture needs the assistant, which is not available in these books.</AlertDescription>
        </Alert>
      ) : assistantOn.data === false ? (
        <Alert data-slot="assistant-off">
          <AlertDescription>
            The assistant is switched off for these books, and it is the assistant that reads a captured bill. Whoever may change the book's settings can switch it on
            {frame.shows("/settings/assistant") ? (
              <>
                {" in "}
                <Link to={"/settings/assistant" as never} className="underline">
                  Settings → AI
                </Link>
              </>
            ) : null}
            .
          </AlertDescription>
        </Alert>
      ) : step.kind === "review" ? (
        <CaptureReview
          bill={step.bill}
          passes={step.passes}
          etims={step.etims}
          fileName={step.fileName}
          onAgain={() => setStep({ kind: "choose", error: null })}
          onSaved={(id) => void navigate({ to: "/bills/$id" as never, params: { id } as never })}
        />
      ) : (
        <ChooseCard busy={step.kind === "reading" ? step.fileName : null} error={step.kind === "choose" ? step.error : null} onFile={(file) => void read(file)} />
      )}
      {step.kind !== "review" && (
        <div className="flex justify-end">
          <Link to={"/bills" as never} className={buttonClass("ghost")}>
            Cancel
          </Link>
        </div>
      )}
    </section>
  );
}
