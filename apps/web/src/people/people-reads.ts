// The engine reads of the people screens, under `db` keys: every write marks them stale.
import { infiniteQueryOptions, queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { DirectoryEmployee, EmployeeDocument, EmployeeEvent, EmployeeProfile, HrSettings, PaymentMethod } from "./people-types";

export type DirectoryStatus = "active" | "exited" | "all";

/** The directory as the engine filters it: by status on today, and by the search text. */
export const directoryQuery = (status: DirectoryStatus, search: string) =>
  queryOptions({
    queryKey: ["db", "people", "directory", status, search],
    queryFn: async () => ((await db.employeeDirectory(search ? { status, search } : { status })) ?? []) as DirectoryEmployee[],
  });

/** The people shown at a time in the directory; the engine reads no further into the list. */
export const DIRECTORY_PAGE = 50;

interface DirectoryPageReply {
  rows: DirectoryEmployee[];
  nextOffset: number | null;
}

/** The directory a page at a time, as the person asks for more. */
export const directoryPagesQuery = (status: DirectoryStatus, search: string) =>
  infiniteQueryOptions({
    queryKey: ["db", "people", "directory-pages", status, search],
    queryFn: async ({ pageParam }) =>
      (await db.employeeDirectory(search ? { status, search } : { status }, { offset: pageParam, limit: DIRECTORY_PAGE })) as DirectoryPageReply,
    initialPageParam: 0,
    getNextPageParam: (last: DirectoryPageReply) => last.nextOffset ?? undefined,
  });

/** Everyone of a status in chart order: each manager followed by the people who report to them. */
export const orgChartQuery = (status: DirectoryStatus) =>
  queryOptions({
    queryKey: ["db", "people", "org-chart", status],
    queryFn: async () => ((await db.orgChart({ status })) ?? []) as DirectoryEmployee[],
    meta: { inlineError: true },
  });

/** The profile on a day (today when none is given). */
export const profileQuery = (id: string, asOf?: string) =>
  queryOptions({
    queryKey: ["db", "people", "profile", id, asOf ?? null],
    queryFn: async () => (await (asOf ? db.employeeProfile(id, asOf) : db.employeeProfile(id))) as EmployeeProfile,
    retry: false,
    meta: { inlineError: true },
  });

export const eventsQuery = (id: string) =>
  queryOptions({
    queryKey: ["db", "people", "events", id],
    queryFn: async () => ((await db.employeeEvents(id)) ?? []) as EmployeeEvent[],
    meta: { inlineError: true },
  });

export const documentsQuery = (id: string) =>
  queryOptions({
    queryKey: ["db", "people", "documents", id],
    queryFn: async () => ((await db.employeeDocuments(id)) ?? []) as EmployeeDocument[],
    meta: { inlineError: true },
  });

// The country pack's rules as the readers take them, the departures applied: the names
// a departure may take.
export const packDefaultsQuery = queryOptions({
  queryKey: ["db", "people", "pack-defaults"],
  queryFn: async () => (await db.leaveDefaults()) as unknown,
  meta: { inlineError: true },
});

// The stored settings, or the defaults every reader uses before the first save; reading writes nothing.
export const settingsQuery = queryOptions({
  queryKey: ["db", "people", "settings"],
  queryFn: async () => (await db.hrSettings()) as HrSettings,
  meta: { inlineError: true },
});

/** A person's payment method as the payroll's list gives it: its kind in full, its account masked. */
export const listedPaymentQuery = (id: string) =>
  queryOptions({
    queryKey: ["db", "people", "listed-payment", id],
    queryFn: async () => {
      const listed = ((await db.employees()) ?? []) as { id: string; data: { paymentMethod: PaymentMethod } }[];
      return listed.find((employee) => employee.id === id)?.data.paymentMethod ?? null;
    },
    meta: { inlineError: true },
  });
