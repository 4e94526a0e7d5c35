// The locked screen's conversation with the window that holds the books.
import { fireEvent, render, screen } from "@testing-library/react";
import { setBookContext, type ReleaseAnswer } from "@/page/book-context";
import { LockedScreen, MovedScreen } from "@/app/status-screens";

describe("locked screen", () => {
  it("asks the other window, says what it answered, and reloads once released", async () => {
    const answers: ReleaseAnswer[] = ["busy", "no-answer", "released"];
    const switchTo = vi.fn(async () => {});
    setBookContext({
      askRelease: async () => answers.shift() ?? "no-answer",
      booksFree: async () => false,
      whenBooksFree: () => new Promise<void>(() => {}),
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

  it("takes the books by itself once the window that held them lets them go", async () => {
    let letGo: () => void = () => {};
    setBookContext({ booksFree: async () => false, whenBooksFree: () => new Promise<void>((resolve) => (letGo = resolve)) });
    const reload = vi.fn();
    render(<LockedScreen reload={reload} />);
    expect(reload).not.toHaveBeenCalled();
    letGo();
    await vi.waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
  });

  it("takes books nobody holds any more on Try again, though nobody answered", async () => {
    const free = [false, false, false, true];
    const askRelease = vi.fn(async (): Promise<ReleaseAnswer> => "no-answer");
    setBookContext({ askRelease, booksFree: async () => free.shift() ?? true, whenBooksFree: () => new Promise<void>(() => {}) });
    const reload = vi.fn();
    render(<LockedScreen reload={reload} />);
    fireEvent.click(screen.getByText("Use Tavoro here instead"));
    expect(await screen.findByText(/didn't answer. Close Tavoro there/)).toBeVisible();
    fireEvent.click(screen.getByText("Try again"));
    await vi.waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    expect(askRelease).toHaveBeenCalledTimes(2);
  });
});

describe("forms the other window has not saved", () => {
  it("are named before the books move, and the books move only when the user says so", async () => {
    const askRelease = vi.fn(async (options?: { force?: boolean }): Promise<ReleaseAnswer> => (options?.force ? "released" : { unsaved: ["Record money in"] }));
    setBookContext({ askRelease, booksFree: async () => false, whenBooksFree: () => new Promise<void>(() => {}) });
    const reload = vi.fn();
    render(<LockedScreen reload={reload} />);
    fireEvent.click(screen.getByText("Use Tavoro here instead"));
    expect(await screen.findByText(/has changes not saved yet in “Record money in”\. Save them there first/)).toBeVisible();
    expect(reload).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText("Use Tavoro here anyway"));
    await vi.waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    expect(askRelease).toHaveBeenLastCalledWith({ force: true });
  });
});

describe("moved screen", () => {
  it("asks the window that has the books now to give them back, and opens them in one click", async () => {
    const askRelease = vi.fn(async (): Promise<ReleaseAnswer> => "released");
    setBookContext({ askRelease, booksFree: async () => false });
    const reload = vi.fn();
    render(<MovedScreen reload={reload} />);
    fireEvent.click(screen.getByText("Open them here again"));
    await vi.waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    expect(askRelease).toHaveBeenCalledTimes(1);
  });
});
