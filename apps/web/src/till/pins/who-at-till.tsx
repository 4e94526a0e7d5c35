// "Who's at the till?": the till's people; the one picked types their PIN and is
// switched in. A refused PIN is cleared and the engine's sentence shown.
import { useState, type FormEvent } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Button, Card, CardContent, CardHeader, CardTitle, EmptyState, Field, FieldError, FieldLabel, Input } from "@/kit";
import type { TillStatus } from "../till-queries";
import { PIN_WORDS as W } from "../till-words";
import { PIN_MAX_DIGITS, pinComplete, pinEntry } from "./pin-rules";
import { engineSentence } from "@/notify/engine-sentence";

export function WhoIsAtTill({ till, status }: { till: string; status: TillStatus }) {
  const [staffId, setStaffId] = useState<string | null>(null);
  const person = status.staff.find((each) => each.id === staffId);
  return (
    <Card className="mx-auto w-full max-w-md" data-slot="who-at-till">
      <CardHeader>
        <CardTitle>{person ? W.enterPin(person.name) : W.whoTitle}</CardTitle>
      </CardHeader>
      <CardContent>
        {person ? (
          <PinEntry key={person.id} till={till} staffId={person.id} role={person.tillRole} onBack={() => setStaffId(null)} />
        ) : status.staff.length === 0 ? (
          <EmptyState size="sm" title={W.noStaff} />
        ) : (
          <ul className="grid grid-cols-2 gap-2">
            {status.staff.map((each) => (
              <li key={each.id}>
                <Button variant="outline" className="h-16 w-full flex-col" onClick={() => setStaffId(each.id)}>
                  <span className="font-medium">{each.name}</span>
                  <span className="text-xs text-muted-foreground">{W.roles[each.tillRole]}</span>
                </Button>
              </li>
            ))}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}

function PinEntry({ till, staffId, role, onBack }: { till: string; staffId: string; role: "cashier" | "manager"; onBack: () => void }) {
  const [pin, setPin] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const [pending, setPending] = useState(false);
  const ready = pinComplete(pin, role) && !pending;

  const start = async (event: FormEvent) => {
    event.preventDefault();
    if (!ready) return;
    setPending(true);
    setProblem(null);
    try {
      await db.posSwitchCashier({ till, staffId, pin });
      await invalidateBooks();
    } catch (error) {
      setPin("");
      setProblem(engineSentence(error));
    } finally {
      setPending(false);
    }
  };

  return (
    <form className="flex flex-col gap-4" onSubmit={start}>
      <Field>
        <FieldLabel htmlFor="cashier-pin">{W.pin}</FieldLabel>
        <Input
          id="cashier-pin"
          type="password"
          inputMode="numeric"
          autoComplete="off"
          autoFocus
          maxLength={PIN_MAX_DIGITS}
          value={pin}
          onChange={(event) => setPin(pinEntry(event.target.value))}
          className="text-center text-2xl tracking-[0.5em]"
        />
      </Field>
      {problem && <FieldError messages={[problem]} />}
      <div className="flex justify-between gap-2">
        <Button type="button" variant="ghost" onClick={onBack}>
          {W.someoneElse}
        </Button>
        <Button type="submit" disabled={!ready}>
          {W.start}
        </Button>
      </div>
    </form>
  );
}
