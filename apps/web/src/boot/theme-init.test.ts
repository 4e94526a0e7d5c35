// The theme script: the saved choice or the system's scheme, set before the first paint.
import script from "../../public/theme-init.js?raw";

function runWith(saved: string | null, systemDark: boolean) {
  document.documentElement.className = "light";
  document.documentElement.style.colorScheme = "";
  document.head.innerHTML = '<meta name="theme-color" content="#f6f5f0">';
  if (saved === null) localStorage.removeItem("tavoro-theme");
  else localStorage.setItem("tavoro-theme", saved);
  window.matchMedia = ((query: string) => ({
    matches: systemDark && query === "(prefers-color-scheme: dark)",
  })) as unknown as typeof window.matchMedia;
  new Function(script)();
  return {
    classes: [...document.documentElement.classList],
    scheme: document.documentElement.style.colorScheme,
    themeColor: document.querySelector('meta[name="theme-color"]')?.getAttribute("content"),
  };
}

describe("theme before paint", () => {
  it.each([
    [null, true, "dark", "#16191a"],
    ["system", true, "dark", "#16191a"],
    ["light", true, "light", "#f6f5f0"],
    ["dark", false, "dark", "#16191a"],
    [null, false, "light", "#f6f5f0"],
  ])("saved %s with a dark system %s gives %s", (saved, systemDark, theme, colour) => {
    expect(runWith(saved, systemDark)).toEqual({
      classes: [theme],
      scheme: theme,
      themeColor: colour,
    });
  });

  it("leaves the page as it is when storage cannot be read", () => {
    const spy = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("SecurityError");
    });
    expect(runWith(null, true).classes).toEqual(["light"]);
    spy.mockRestore();
  });
});
