// Chooses the light or dark theme before anything paints: the saved choice, or the
// system's preference when there is none. Without storage the page stays as it is.
(function () {
  try {
    var saved = window.localStorage.getItem("tavoro-theme");
    var dark =
      saved === "dark" ||
      ((saved === null || saved === "system") &&
        window.matchMedia("(prefers-color-scheme: dark)").matches);
    var theme = dark ? "dark" : "light";
    var root = document.documentElement;
    root.classList.remove("light", "dark");
    root.classList.add(theme);
    root.style.colorScheme = theme;
    var meta = document.querySelector('meta[name="theme-color"]');
    if (meta) meta.setAttribute("content", dark ? "#16191a" : "#f6f5f0");
  } catch {
    // No storage or no media queries: keep the page's own colours.
  }
})();
