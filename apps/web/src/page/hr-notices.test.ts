import { describe, expect, it } from "vitest";
import { noticeLink, type HrNotice } from "./hr-notices";

const notice = (channel: HrNotice["channel"], recipient: string, text = "Your shift moved & starts at 8.") =>
  ({ id: "n-1", kind: "shift_changed", employeeId: "e-1", channel, recipient, text, createdAt: "2026-05-20T06:00:00Z", sentAt: null }) satisfies HrNotice;

describe("a notice's link to the sender's own app", () => {
  it("fills the words in, keeping an address or number from breaking out of its place", () => {
    expect(noticeLink(notice("email", "a&b@home.example"))).toBe(
      "mailto:a%26b%40home.example?subject=A%20message%20from%20your%20employer&body=Your%20shift%20moved%20%26%20starts%20at%208.",
    );
    // A number keeps only its digits and a leading plus: spaces, dashes and anything else go.
    expect(noticeLink(notice("phone", "+254 711-222 333?body=x"))).toBe("sms:+254711222333?body=Your%20shift%20moved%20%26%20starts%20at%208.");
    expect(noticeLink(notice("members", "payroll.edit"))).toBeNull();
  });
});
