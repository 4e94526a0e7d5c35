// The prompt behind every write the till holds back outside the till itself (a
// setting saved, a person hired): it names who holds the till, takes a PIN of
// someone who may make the write, switches them in and lets the write go on.
import { useEffect, useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { setTillHoldHandler, type TillHeldCode } from "@/engine/till-hold";
import { toast } from "@/notify/notify";
import { readTillName, type PinProof } from "../sale/cart";
import type { StaffPin, TillStatus } from "../till-queries";
import { PIN_WORDS as W } from "../till-words";
import { ManagerDialog, type Asked } from "./manager-pin";

interface Held {
  code: TillHeldCode;
  status: TillStatus;
  asked: Asked;
}

/** Who may let a held write go on: a manager past a cashier; anyone active at a locked till. */
export function peopleWhoMayRelease(code: TillHeldCode, staff: readonly StaffPin[]): StaffPin[] {
  return staff.filter((person) => person.active && (code === "TILL_LOCKED" || person.tillRole === "manager"));
}

export function TillHoldPrompt() {
  const [held, setHeld] = useState<Held | null>(null);

  useEffect(() => {
    setTillHoldHandler(async (code) => {
      const till = readTillName();
      const status = (await db.posTill(till)) as TillStatus;
      return new Promise<boolean>((resolve) => {
        setHeld({
          code,
          status,
          asked: {
            retry: async (proof: PinProof) => {
              // A refused PIN is thrown back to the dialog, which stays open.
              await db.posSwitchCashier({ till, ...proof });
              setHeld(null);
              const person = status.staff.find((each) => each.id === proof.staffId);
              if (person) toast.info(W.nowHolds(person.name));
              void invalidateBooks();
              resolve(true);
            },
            cancel: () => {
              setHeld(null);
              resolve(false);
            },
          },
        });
      });
    });
    return () => setTillHoldHandler(null);
  }, []);

  if (!held) return null;
  const cashier = held.code === "MANAGER_PIN_REQUIRED" ? held.status.cashier : null;
  const people = peopleWhoMayRelease(held.code, held.status.staff);
  const said = cashier ? W.heldByCashier(cashier.name) : W.heldLocked;
  return (
    <ManagerDialog
      people={people}
      asked={held.asked}
      title={held.code === "TILL_LOCKED" ? W.heldTitle : W.managerTitle}
      description={people.length > 0 ? said : `${said} ${W.noManager}`}
      choiceLabel={held.code === "TILL_LOCKED" ? W.whoChoice : W.manager}
    />
  );
}
