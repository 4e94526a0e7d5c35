// The manager's PIN retry: a till call the engine refuses for want of a manager opens
// the "Manager's PIN" dialog and is repeated with the proof; a cancelled dialog ends
// the action quietly, and a wrong PIN keeps the dialog open to try again.
import { useCallback, useRef, useState, type FormEvent, type ReactNode } from "react";
import { Button, Field, FieldError, FieldLabel, Input, ResponsiveDialog, Select, useReadDefault } from "@/kit";
import type { PinProof } from "../sale/cart";
import type { StaffPin } from "../till-queries";
import { PIN_WORDS as W } from "../till-words";
import { errorCode, MANAGER_PIN_DIGITS, MANAGER_PIN_REQUIRED, pinComplete, pinEntry, pinRefused } from "./pin-rules";
import { engineSentence } from "@/notify/engine-sentence";

export interface Asked {
  retry: (proof: PinProof) => Promise<void>;
  cancel: () => void;
}

export interface ManagerPin {
  /**
   * Runs `call` without a proof (or with `proof`), and again with a manager's proof when the
   * engine asks for one. Answers the call's result, or undefined when the manager's dialog
   * was cancelled; any other failure is thrown.
   */
  withManager<T>(call: (manager?: PinProof) => Promise<T>, proof?: PinProof): Promise<T | undefined>;
  /** The proof the last approval gave, for a repeat of the same action. */
  lastProof(): PinProof | undefined;
  element: ReactNode;
}

export function useManagerPin(staff: readonly StaffPin[]): ManagerPin {
  const [asked, setAsked] = useState<Asked | null>(null);
  const last = useRef<PinProof | undefined>(undefined);

  const withManager = useCallback(<T,>(call: (manager?: PinProof) => Promise<T>, proof?: PinProof): Promise<T | undefined> => {
    last.current = proof;
    return call(proof).catch((error: unknown) => {
      if (errorCode(error) !== MANAGER_PIN_REQUIRED) throw error;
      return new Promise<T | undefined>((resolve, reject) => {
        setAsked({
          retry: async (given) => {
            // A refused PIN is the dialog's to show; anything else ends the action.
            try {
              const result = await call(given);
              last.current = given;
              setAsked(null);
              resolve(result);
            } catch (failure) {
              if (pinRefused(failure)) throw failure;
              last.current = given;
              setAsked(null);
              reject(failure);
            }
          },
          cancel: () => {
            setAsked(null);
            resolve(undefined);
          },
        });
      });
    });
  }, []);

  const managers = staff.filter((person) => person.active && person.tillRole === "manager");
  const element = asked ? <ManagerDialog people={managers} asked={asked} title={W.managerTitle} description={W.managerBody} /> : null;
  return { withManager, lastProof: () => last.current, element };
}

interface PinDialogProps {
  /** Whoever may give the PIN: the active managers, or for a locked till everyone active. */
  people: readonly StaffPin[];
  asked: Asked;
  title: string;
  description: string;
  choiceLabel?: string;
}

/** The PIN asked for in place: one person named, or a choice among several. */
export function ManagerDialog({ people, asked, title, description, choiceLabel = W.manager }: PinDialogProps) {
  const [staffId, setStaffId] = useReadDefault(people[0]?.id, "");
  const [pin, setPin] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const [pending, setPending] = useState(false);
  const only = people.length === 1 ? people[0] : undefined;
  const chosen = people.find((person) => person.id === staffId);
  const ready = !!chosen && pinComplete(pin, chosen.tillRole) && !pending;

  const approve = async (event?: FormEvent) => {
    event?.preventDefault();
    if (!ready) return;
    setPending(true);
    setProblem(null);
    try {
      await asked.retry({ staffId, pin });
    } catch (error) {
      setProblem(engineSentence(error));
      setPin("");
      setPending(false);
    }
  };

  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && !pending && asked.cancel()}
      title={title}
      description={description}
      footer={
        <>
          <Button variant="outline" disabled={pending} onClick={asked.cancel}>
            Cancel
          </Button>
          <Button type="submit" form="manager-pin-form" disabled={!ready}>
            {W.approve}
          </Button>
        </>
      }
    >
      <form id="manager-pin-form" className="flex flex-col gap-4" onSubmit={approve} data-slot="manager-pin">
        {people.length > 1 && (
          <Field>
            <FieldLabel id="manager-choice">{choiceLabel}</FieldLabel>
            <Select aria-labelledby="manager-choice" items={people.map((person) => ({ value: person.id, label: person.name }))} value={staffId} onValueChange={setStaffId} />
          </Field>
        )}
        {/* Only a refused PIN stays in this dialog: its words belong to the PIN's field. */}
        <Field data-invalid={problem ? true : undefined}>
          <FieldLabel htmlFor="manager-pin">{only ? W.managerNamed(only.name) : W.pin}</FieldLabel>
          <Input
            id="manager-pin"
            type="password"
            inputMode="numeric"
            autoComplete="off"
            autoFocus
            maxLength={MANAGER_PIN_DIGITS}
            value={pin}
            aria-invalid={problem ? true : undefined}
            aria-describedby={problem ? "manager-pin-error" : undefined}
            onChange={(event) => setPin(pinEntry(event.target.value))}
          />
          <FieldError id="manager-pin-error" messages={problem ? [problem] : []} />
        </Field>
      </form>
    </ResponsiveDialog>
  );
}
