// The book's status as the routing layer reads it: one cached query under the
// key `status`, marked stale by writes and by damaged-books failures.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { STATUS_KEY } from "@/engine/query-client";

export interface Company {
  name: string;
  packId: string;
  currency: string;
  createdAt?: string;
  startDate?: string | null;
  [key: string]: unknown;
}

export interface BookStatus {
  businessId: string;
  ready: boolean;
  lockedByOtherTab: boolean;
  storage: string;
  sqliteVersion: string;
  company: Company | null;
  error: string | null;
  code?: string;
}

export const statusQuery = queryOptions({
  queryKey: STATUS_KEY,
  queryFn: async (): Promise<BookStatus> => {
    const read = db.status as () => Promise<unknown>;
    return (await read()) as BookStatus;
  },
  // A failed read is the routing layer's to show: the route's error screen (whose
  // retry reloads the route) or the cloud open screen.
  meta: { inlineError: true },
});
