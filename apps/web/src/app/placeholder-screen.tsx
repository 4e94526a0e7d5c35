// The stand-in screen of every route whose own screen is not built yet: its title,
// so navigation and the guard's redirects land somewhere real.
import { useMatches } from "@tanstack/react-router";

export function PlaceholderScreen() {
  const matches = useMatches();
  const title = matches.at(-1)?.staticData.title ?? "";
  return (
    <section className="mx-auto max-w-3xl p-6">
      <h1 className="text-2xl font-semibold">{title}</h1>
    </section>
  );
}

export default PlaceholderScreen;
