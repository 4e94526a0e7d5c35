// The interface's screen files (every .tsx but the tests), for the checks that read
// what the screens are written as.
import { readdirSync, statSync } from "node:fs";
import path from "node:path";

export function screenSources(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const full = path.join(folder, name);
    if (statSync(full).isDirectory()) return screenSources(full);
    return /\.tsx$/.test(name) && !/\.test\.tsx$/.test(name) ? [full] : [];
  });
}
