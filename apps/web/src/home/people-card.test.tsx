// The home people card from the one people reply: the counts that matter in its first
// line, today's anniversaries and birthdays, and the first reminders with the rest counted.
import { render, screen } from "@testing-library/react";
import { createMemoryHistory, createRootRoute, createRouter, RouterProvider } from "@tanstack/react-router";
import { PeopleCard, peopleLine, type HomePeople } from "./people-card";

const home = (fields: Partial<HomePeople> = {}): HomePeople => ({ headcount: 1, outToday: [], reminders: [], approvalsWaiting: 0, anniversaries: [], birthdays: [], ...fields });
const reminder = (text: string, dueOn = "2026-06-15") => ({ code: "probation_ending", employeeId: "e1", dueOn, text, law: null });

describe("the home people card", () => {
  it.each([
    ["nobody out and nothing waiting", home(), "1 person employed"],
    ["two out and one request", home({ headcount: 12, outToday: [{ id: "a", name: "A" }, { id: "b", name: "B" }], approvalsWaiting: 1 }), "12 people employed · 2 out today · 1 request waiting"],
  ])("with %s reads its counts", (_case, reply, line) => {
    expect(peopleLine(reply)).toBe(line);
  });

  it("shows the day's people and the first three reminders, counting the rest", async () => {
    const reply = home({
      anniversaries: [{ id: "a", name: "Achieng" }],
      birthdays: [{ id: "b", name: "Baraka" }],
      reminders: [reminder("Record the WIBA cover.", "2026-06-01"), reminder("Two"), reminder("Three"), reminder("Four"), reminder("Five")],
    });
    const root = createRootRoute({ component: () => <PeopleCard home={reply} today="2026-06-15" /> });
    render(<RouterProvider router={createRouter({ routeTree: root, history: createMemoryHistory({ initialEntries: ["/"] }) })} />);
    await screen.findByText("Work anniversaries: Achieng");
    expect(screen.getByText("Birthdays: Baraka")).toBeTruthy();
    expect(screen.getByText("Record the WIBA cover.").closest("li")?.textContent).toContain("Overdue");
    expect(screen.queryByText("Four")).toBeNull();
    expect(screen.getByText("2 more reminders")).toBeTruthy();
  });
});
