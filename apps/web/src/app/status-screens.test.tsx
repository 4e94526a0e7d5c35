// The locked screen's conversation with the window that holds the books.
import { fireEvent, render, screen } from "@testing-library/react";
import { setBookContext, type ReleaseAnswer } from "@/page/book-context";
import { LockedScreen } from "@/app/status-screens";

describe("locked screen", () => {
  it("asks the other window, says what it answered, and reloads once released", async () => {
    const answers: ReleaseAnswer[] = ["busy", "no-answer", "released"];
    const switchTo = vi.fn(async () => {});
    setBookContext({
      askRelease: async () => answers.shift() ?? "no-answer",
      otherBusinesses: () => [{ id: "b2", name: "Mama Mboga" }],
      switchTo,
    });
    const reload = vi.fn();
    render(<LockedScreen reload={reload} />);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Tavoro is open somewhere else");
    fireEvent.click(screen.getByText("Use Tavoro here instead"));
    expect(await screen.findByText("The other window is busy. Try again in a moment.")).toBeVisible();
    fireEvent.click(screen.getByText("Try again"));
    expect(await screen.findByText(/didn't answer. Close Tavoro there/)).toBeVisible();
    fireEvent.click(screen.getByText("Try again"));
    await vi.waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    fireEvent.click(screen.getByText("Mama Mboga"));
    expect(switchTo).toHaveBeenCalledWith("b2");
  });
});
