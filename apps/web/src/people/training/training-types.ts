// The training records as the engine replies with them.
export type SessionStatus = "planned" | "completed" | "cancelled";
export type AttendanceStatus = "invited" | "attended" | "absent" | "removed";

export interface TrainingCourse {
  id: string;
  title: string;
  provider: string;
  detail: string;
  validityMonths: number | null;
  archived: boolean;
  /** Sessions not cancelled. */
  sessions: number;
}

export interface TrainingAttendee {
  employeeId: string;
  name: string;
  status: AttendanceStatus;
}

export interface TrainingSession {
  id: string;
  courseId: string;
  courseTitle: string;
  startsOn: string;
  endsOn: string;
  place: string;
  trainer: string;
  cost: number;
  note: string;
  status: SessionStatus;
  attendees: TrainingAttendee[];
}

export interface TrainingCertificate {
  id: string;
  employeeId: string;
  employeeName: string;
  courseId: string | null;
  sessionId: string | null;
  title: string;
  issuedOn: string;
  expiresOn: string | null;
  documentId: string | null;
  attachmentId: string | null;
  archived: boolean;
  superseded: boolean;
}

export interface EmployeeTrainingSession {
  sessionId: string;
  courseTitle: string;
  startsOn: string;
  endsOn: string;
  sessionStatus: SessionStatus;
  attendance: AttendanceStatus;
}

export interface EmployeeTraining {
  sessions: EmployeeTrainingSession[];
  certificates: TrainingCertificate[];
}

export interface TrainingCostRow {
  courseId: string;
  courseTitle: string;
  sessions: number;
  attended: number;
  cost: number;
}

export interface TrainingCostPerson {
  employeeId: string;
  name: string;
  sessions: number;
  cost: number;
}

export interface TrainingCostReport {
  courses: TrainingCostRow[];
  people: TrainingCostPerson[];
  total: number;
}
