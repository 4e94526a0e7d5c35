// The engine reads of the rota screens and the shifts and swaps parts of /me, under `db`
// keys: every write marks them stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { Rota, RotaOvertime, Shift, ShiftSwap, ShiftTemplate, SwapColleague } from "./shift-types";

/** The rota of a week (its Monday); a null branch asks for every branch the caller may see. */
export const rotaQuery = (weekStart: string, branchId: string | null) =>
  queryOptions({
    queryKey: ["db", "shifts", "rota", weekStart, branchId],
    queryFn: async () => (await db.shiftRota(branchId ? { weekStart, branchId } : { weekStart })) as Rota,
    meta: { inlineError: true },
  });

export const shiftTemplatesQuery = queryOptions({
  queryKey: ["db", "shifts", "templates"],
  queryFn: async () => ((await db.shiftTemplates()) ?? []) as ShiftTemplate[],
  meta: { inlineError: true },
});

export const shiftSwapsQuery = queryOptions({
  queryKey: ["db", "shifts", "swaps"],
  queryFn: async () => ((await db.shiftSwaps(null)) ?? []) as ShiftSwap[],
  meta: { inlineError: true },
});

export const rotaOvertimeQuery = (startDate: string, endDate: string, branchId: string | null) =>
  queryOptions({
    queryKey: ["db", "shifts", "overtime", startDate, endDate, branchId],
    queryFn: async () => ((await db.rotaOvertime(branchId ? { startDate, endDate, branchId } : { startDate, endDate })) ?? []) as RotaOvertime[],
    meta: { inlineError: true },
  });

export const myShiftsQuery = queryOptions({
  queryKey: ["db", "shifts", "mine"],
  queryFn: async () => ((await db.myShifts()) ?? []) as Shift[],
  retry: false,
  meta: { inlineError: true },
});

export const myShiftSwapsQuery = queryOptions({
  queryKey: ["db", "shifts", "my-swaps"],
  queryFn: async () => ((await db.myShiftSwaps()) ?? []) as ShiftSwap[],
  retry: false,
  meta: { inlineError: true },
});

export const swapOptionsQuery = (shiftId: string) =>
  queryOptions({
    queryKey: ["db", "shifts", "swap-options", shiftId],
    queryFn: async () => ((await db.shiftSwapOptions(shiftId)) ?? []) as SwapColleague[],
    retry: false,
    meta: { inlineError: true },
  });
