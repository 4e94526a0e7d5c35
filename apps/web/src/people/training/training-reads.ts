// The engine reads of training, under `db` keys: every write marks them stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { EmployeeTraining, TrainingCertificate, TrainingCostReport, TrainingCourse, TrainingSession } from "./training-types";

export const coursesQuery = queryOptions({
  queryKey: ["db", "people", "training", "courses"],
  queryFn: async () => ((await db.trainingCourses()) ?? []) as TrainingCourse[],
  meta: { inlineError: true },
});

export const sessionsQuery = queryOptions({
  queryKey: ["db", "people", "training", "sessions"],
  queryFn: async () => ((await db.trainingSessions()) ?? []) as TrainingSession[],
  meta: { inlineError: true },
});

export const sessionQuery = (id: string) =>
  queryOptions({
    queryKey: ["db", "people", "training", "session", id],
    queryFn: async () => (await db.getTrainingSession(id)) as TrainingSession,
    meta: { inlineError: true },
  });

/** Every certificate, or, with a day, the current ones expiring by then, soonest first. */
export const certificatesQuery = (expiringBy: string | null) =>
  queryOptions({
    queryKey: ["db", "people", "training", "certificates", expiringBy],
    queryFn: async () => ((await (expiringBy ? db.trainingCertificates({ expiringBy }) : db.trainingCertificates())) ?? []) as TrainingCertificate[],
    meta: { inlineError: true },
  });

export const costReportQuery = (startDate: string, endDate: string) =>
  queryOptions({
    queryKey: ["db", "people", "training", "costs", startDate, endDate],
    queryFn: async () => (await db.trainingCostReport({ startDate, endDate })) as TrainingCostReport,
    meta: { inlineError: true },
  });

export const myTrainingQuery = queryOptions({
  queryKey: ["db", "me", "training"],
  queryFn: async () => ((await db.myTraining()) ?? { sessions: [], certificates: [] }) as EmployeeTraining,
  meta: { inlineError: true },
});
