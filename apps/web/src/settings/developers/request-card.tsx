// "Confirm a request": the Owner reads back what a developer's tool drafted,
// then hands the developer a one-day confirmation and, later, a signing code.
import { useState } from "react";
import { Alert, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, CopyField, FieldLabel, Textarea } from "@/kit";
import { guarded } from "@/signin/step-up";
import { developerApi } from "@/developers/developer-api";
import { developerError } from "./developer-errors";
import { NOT_A_REQUEST, parseRequest, pastedSpec, requestSentences, type RequestSpec } from "./drafted-request";

type Step = { at: "paste" } | { at: "check"; spec: RequestSpec; pasted: unknown } | { at: "confirmed"; code: string } | { at: "voucher"; code: string };

export function RequestCard({ bookId }: { bookId: string }) {
  const [text, setText] = useState("");
  const [step, setStep] = useState<Step>({ at: "paste" });
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const reset = () => {
    setText("");
    setError(null);
    setStep({ at: "paste" });
  };
  const check = () => {
    const spec = parseRequest(text);
    setError(spec ? null : NOT_A_REQUEST);
    // What was pasted goes to the service as it stands; the reading is only for the Owner.
    if (spec) setStep({ at: "check", spec, pasted: pastedSpec(text) });
  };
  const call = async (run: () => Promise<Step>) => {
    setBusy(true);
    setError(null);
    try {
      setStep(await guarded(run));
    } catch (failure) {
      setError(developerError(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Card data-card="confirm-request">
      <CardHeader>
        <CardTitle>Confirm a request</CardTitle>
        <CardDescription>A developer's tool drafted a list or task for you. Check it here before it can be signed.</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {step.at === "paste" && (
          <>
            <FieldLabel htmlFor="request-text">Request</FieldLabel>
            <Textarea
              id="request-text"
              rows={5}
              className="font-mono text-xs"
              placeholder="Paste the request (spec.json) from the developer's tool"
              value={text}
              onChange={(e) => setText(e.target.value)}
            />
            <Button className="w-fit" disabled={text.trim() === ""} onClick={check}>
              Check
            </Button>
          </>
        )}
        {step.at === "check" && (
          <>
            <h3 className="font-medium">Is this right?</h3>
            <ul className="list-disc space-y-1 pl-5 text-sm">
              {requestSentences(step.spec).map((sentence, index) => (
                <li key={index}>{sentence}</li>
              ))}
            </ul>
            <div className="flex gap-2">
              <Button disabled={busy} onClick={() => void call(async () => ({ at: "confirmed", code: await developerApi.confirmRequest(bookId, step.pasted) }))}>
                Yes, this is right
              </Button>
              <Button variant="outline" disabled={busy} onClick={reset}>
                Not yet
              </Button>
            </div>
          </>
        )}
        {step.at === "confirmed" && (
          <>
            <CopyField label="Give this code to the developer" description="It confirms this request once, for one day." value={step.code} />
            <div className="flex gap-2">
              <Button disabled={busy} onClick={() => void call(async () => ({ at: "voucher", code: await developerApi.voucher(bookId, step.code) }))}>
                Get a signing code
              </Button>
              <Button variant="outline" onClick={reset}>
                Done
              </Button>
            </div>
          </>
        )}
        {step.at === "voucher" && (
          <>
            <CopyField label="Signing code" description="When the developer is ready to sign. It works once, for five minutes." value={step.code} />
            <Button className="w-fit" onClick={reset}>
              Done
            </Button>
          </>
        )}
        {error && <Alert variant="destructive">{error}</Alert>}
      </CardContent>
    </Card>
  );
}
