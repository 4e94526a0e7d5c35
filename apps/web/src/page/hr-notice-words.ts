// The words of the notices to deliver.
export const NOTICE_WORDS = {
  title: "Messages to send",
  hint: "What the books have to tell people. These books send no e-mail or text messages themselves: send each one, then mark it sent.",
  membersTitle: "For you",
  membersHint: "Notices for everyone with your access. Marking one read clears it for all of them.",
  failed: "The messages to send could not be loaded.",
  byEmail: (to: string) => `To ${to} by e-mail`,
  byText: (to: string) => `To ${to} by text message`,
  forHolders: (grant: string) => `For everyone who may ${grant.toLowerCase()}`,
  writeEmail: "Write the e-mail",
  writeText: "Write the text",
  markSent: "Mark sent",
  markRead: "Mark read",
  marked: "Marked sent",
  markedRead: "Marked read",
  subject: "A message from your employer",
} as const;
