// The words of the discipline screens and of the employee's case letters.
import type { AppealResult, CaseKind, CaseOutcome, CaseStatus, StepKind } from "./case-types";
import type { StatusFilter } from "./case-rules";

const count = (n: number, one: string, many: string) => `${n.toLocaleString("en")} ${n === 1 ? one : many}`;

export const CASE_WORDS = {
  title: "Discipline and notes",
  intro: "Disciplinary matters, grievances and notes about a person, each with its trail of steps, the decision and any appeal.",
  backToPeople: "People",
  moduleOff: "Discipline and notes is switched off",
  moduleOffHint: "Switch on Discipline and notes in Settings, Features to keep cases here.",
  loadFailed: "The cases could not be loaded.",
  caseFailed: "This case could not be loaded.",
  filterLabel: "Show cases",
  filters: { all: "All", open: "Open", hearing: "Hearing", decided: "Decided", appealed: "Appealed", closed: "Closed" } satisfies Record<StatusFilter, string>,
  statuses: { open: "Open", hearing: "Hearing", decided: "Decided", appealed: "Appealed", closed: "Closed" } satisfies Record<CaseStatus, string>,
  kinds: { discipline: "Discipline", grievance: "Grievance", note: "Note" } satisfies Record<CaseKind, string>,
  outcomes: {
    no_action: "No action",
    verbal_warning: "Verbal warning",
    written_warning: "Written warning",
    final_warning: "Final warning",
    suspension: "Suspension",
    dismissal: "Dismissal",
  } satisfies Record<CaseOutcome, string>,
  results: { upheld: "Upheld: the decision stands", varied: "Varied: the decision is changed", overturned: "Overturned: the decision is withdrawn" } satisfies Record<AppealResult, string>,
  steps: {
    allegation: "Allegation",
    show_cause: "Notice to show cause",
    response: "Response",
    hearing: "Hearing",
    decision: "Decision",
    appeal: "Appeal",
    appeal_decision: "Appeal decision",
    letter: "Letter",
    note: "Note",
    witness_statement: "Witness statement",
  } satisfies Record<StepKind, string>,
  none: "No cases yet",
  noneHint: "Open a case to keep a disciplinary matter, a grievance or a note about someone.",
  noMatch: "No cases with this status",
  cases: "Cases",
  caseCount: (n: number) => count(n, "case", "cases"),
  openedOn: (day: string) => `Opened ${day}`,
  expiresOn: (day: string) => `Warning expires ${day}`,
  someone: "Someone no longer listed",

  // Opening a case
  openCase: "Open a case",
  opening: "Opening…",
  person: "Person",
  choosePerson: "Choose who the case is about",
  kind: "Kind",
  category: "Category",
  categoryHint: "For example: lateness, absence, conduct, pay.",
  openedOnLabel: "Opened on",
  opened: (name: string) => `Case opened for ${name}`,

  // The case
  allCases: "All cases",
  trail: "Steps",
  noSteps: "No steps yet. Add the allegation or the first note.",
  shownToEmployee: "The employee sees this",
  hiddenFromEmployee: "HR only",
  outcomeLine: (outcome: string) => `Outcome: ${outcome}`,
  reasonsLine: (reasons: string) => `Reasons: ${reasons}`,
  attachment: "File attached",
  attachFile: "Attach a file",
  attachOtherFile: "Choose another file",
  letterPdf: "Letter PDF",

  // Adding a step
  addStep: "Add a step",
  adding: "Adding…",
  stepKind: "Step",
  onDate: "Date",
  stepTitle: "Heading",
  stepTitleHint: "Optional. Printed above the text on the employee's letter.",
  stepText: "What happened",
  employeeVisible: "The employee may see this step",
  employeeVisibleHint: "It shows in their self-service and on their case letter.",
  neverVisible: "Notes and witness statements stay with HR: the employee never sees them.",
  stepAdded: (step: string) => `${step} added`,

  // Deciding
  decide: "Decide",
  deciding: "Saving…",
  decideTitle: "Record the decision",
  outcome: "Outcome",
  chooseOutcome: "Choose an outcome",
  warningExpires: "Warning expires on",
  warningExpiresHint: "Optional. The day the warning lapses.",
  reasons: "Reasons",
  reasonsHint: "The employee sees these on their case letter.",
  decided: "Decision recorded",

  // The appeal decision
  decideAppeal: "Decide the appeal",
  appealTitle: "Record the appeal decision",
  result: "Result",
  newOutcome: "New outcome",
  appealReasons: "Reasons",
  appealDecided: "Appeal decision recorded",

  // Closing
  close: "Close the case",
  closeTitle: "Close this case?",
  closeHint: "A closed case takes no more steps or decisions. The employee's letter stays available.",
  closeNote: "Note (optional)",
  closed: "Case closed",

  // The employee's letters
  myLetters: "Case letters",
  myLettersHint: "The steps of a disciplinary matter or grievance that HR has shared with you.",
  myLettersFailed: "Your case letters could not be loaded.",
  myLetterPdf: (matter: string) => `Case letter PDF: ${matter}`,
  pdf: "PDF",
  matterOf: (first: string) => `From ${first}`,
};
