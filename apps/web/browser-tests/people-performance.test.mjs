// Performance reviews in Chromium through the real engine, on Kenyan cloud books: HR
// starts the first-half cycle, adds everyone on the books and sets Achieng's goals (the
// engine refusing weights that make 90) before opening it; Achieng, whose login is linked
// to her record, writes her self review and a check-in under My work; HR writes the
// manager review, whose weighted score shows, and signs; Achieng signs with a comment and
// downloads her review as a PDF; HR closes the cycle. Pages at 1360 and 390 px;
// screenshots go to build/web-screenshots/people-performance-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { choose, cloudCaller, downloadedPdf, hirer, opener, PHONE } from "./people-seeds.mjs";
import { dismissToasts, pickDate } from "./sales-helpers.mjs";

const OWNER = "wanjiku@example.com";
const ACHIENG = "achieng@example.com";
const BOOK = "Duka la Malengo";
const shot = screenshots("people-performance");
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T07:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);
const dialog = (page, name) => page.getByRole("dialog").filter({ hasText: name });

test("a review cycle from its goals to both signatures, with the employee's side under My work", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const achiengUser = fake.addUser({ email: ACHIENG, name: "Achieng Otieno" });
  const book = fake.addBook({ owner: OWNER, name: BOOK, members: [{ email: ACHIENG, role: "staff" }] });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "self_service", "performance"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const hire = hirer(ok, book, OWNER, BOOK);
  const achieng = await hire("Achieng Otieno");
  await hire("Kamau Njoroge");
  await ok(book, OWNER, "linkEmployeeUser", [{ employeeId: achieng, userId: achiengUser.id, note: "Her own login" }]);
  const open = opener(harness, fake, book, BOOK);

  // HR starts the cycle and adds everyone on the books.
  let hr = await open(OWNER, "/people/performance", "Performance");
  await hr.getByText("No review cycles yet").waitFor({ timeout: 20_000 });
  await hr.getByRole("button", { name: "New review cycle" }).first().click();
  const cycle = dialog(hr, "New review cycle");
  await cycle.getByLabel("Name").fill("2026 first half");
  await pickDate(hr, cycle, "Period starts", "2026-01-01");
  await pickDate(hr, cycle, "Period ends", "2026-06-30");
  await cycle.getByRole("button", { name: "Save" }).click();
  const card = hr.locator("[data-slot=perf-cycle]");
  await card.getByText("Draft", { exact: true }).waitFor();
  await card.getByRole("button", { name: "Add people" }).click();
  await dialog(hr, "Leave everyone unticked").getByRole("button", { name: "Add people" }).click();
  await hr.getByText("2 reviews in the cycle").waitFor();
  await dismissToasts(hr);
  const reviews = card.getByRole("list", { name: "Reviews" });
  await reviews.getByRole("button", { name: /Kamau Njoroge/ }).waitFor();

  // Achieng's goals: weights that make 90 are refused in the engine's words, 100 pass.
  await reviews.getByRole("button", { name: /Achieng Otieno/ }).click();
  let review = hr.locator("[data-slot=perf-review]");
  await review.getByRole("button", { name: "Set goals" }).click();
  const goals = dialog(hr, "Goals for Achieng Otieno");
  await goals.getByLabel("Goal 1").fill("Grow shop sales");
  await goals.getByLabel("Weight (%)").fill("50");
  await goals.getByRole("button", { name: "Add a goal" }).click();
  await goals.getByLabel("Goal 2").fill("Keep stock counts right");
  await goals.getByLabel("Weight (%)").nth(1).fill("40");
  await goals.getByText("Weights add up to 90%, not 100%").waitFor();
  await goals.getByRole("button", { name: "Save" }).click();
  await goals.getByText("Goal weights add up to 100 percent; these add up to 90").waitFor();
  await goals.getByLabel("Weight (%)").first().fill("60");
  await shot(hr, "goals");
  await goals.getByRole("button", { name: "Save" }).click();
  await review.getByText("Grow shop sales").waitFor();
  await review.getByText("In review").waitFor();
  await dismissToasts(hr);
  await hr.getByRole("link", { name: "Back to 2026 first half" }).click();
  await card.getByRole("button", { name: "Open the cycle" }).click();
  await dialog(hr, "Open 2026 first half?").getByRole("button", { name: "Open the cycle" }).click();
  await card.getByText("Open", { exact: true }).waitFor();
  await dismissToasts(hr);

  // Achieng rates herself once and adds a check-in.
  let me = await open(ACHIENG, "/me?tab=documents", "My work");
  let mine = me.locator("[data-slot=my-review]").filter({ hasText: "2026 first half" });
  await mine.getByText("Keep stock counts right").waitFor({ timeout: 20_000 });
  await mine.getByRole("button", { name: "Write my self review" }).click();
  const self = dialog(me, "My self review");
  await choose(me, self, "Rating: Grow shop sales", "4 of 5");
  await self.getByRole("button", { name: "Send" }).click();
  await self.getByText('Rate the goal "Keep stock counts right"').waitFor();
  await choose(me, self, "Rating: Keep stock counts right", "3 of 5");
  await self.getByLabel("Comments (optional)").fill("A good half; the April count was late.");
  await self.getByRole("button", { name: "Send" }).click();
  await mine.getByText("Employee's comments: A good half; the April count was late.").waitFor();
  assert.equal(await mine.getByRole("button", { name: "Write my self review" }).count(), 0);
  await mine.getByRole("button", { name: "Add a check-in" }).click();
  const checkIn = dialog(me, "Add a check-in");
  await checkIn.getByLabel("What was discussed").fill("Sales up 8% on last year");
  await checkIn.getByLabel("Progress (%)").fill("80");
  await checkIn.getByRole("button", { name: "Add a check-in" }).click();
  await mine.getByText("Sales up 8% on last year").waitFor();
  await dismissToasts(me);

  // HR's manager review: the weighted score of 60% at 4 and 40% at 3; then HR signs.
  // A page is signed in as one person at a time: each turn opens its own.
  const [{ id: cycleId }] = await ok(book, OWNER, "perfCycles");
  const reviewPath = `/people/performance?cycle=${cycleId}&review=${encodeURIComponent(`${cycleId}:${achieng}`)}`;
  hr = await open(OWNER, reviewPath, "Performance");
  review = hr.locator("[data-slot=perf-review]");
  await review.getByText("Sales up 8% on last year").waitFor({ timeout: 20_000 });
  await review.getByRole("button", { name: "Manager review" }).click();
  const manager = dialog(hr, "Manager review of Achieng Otieno");
  await choose(hr, manager, "Rating: Grow shop sales", "4 of 5");
  await choose(hr, manager, "Rating: Keep stock counts right", "3 of 5");
  await choose(hr, manager, "Overall rating", "4 of 5");
  await manager.getByLabel("Comments", { exact: true }).fill("Sales grew well; counts need care.");
  await shot(hr, "manager-review");
  await manager.getByRole("button", { name: "Send" }).click();
  await review.getByText("Weighted goal score 3.60 of 5").waitFor();
  await review.getByText("To sign").waitFor();
  await review.getByRole("button", { name: "Sign" }).click();
  await dialog(hr, "Sign this review?").getByRole("button", { name: "Sign" }).click();
  await review.getByText(/^Signed by .* on 20 May 2026$/).waitFor();
  await dismissToasts(hr);
  await shot(hr, "review");
  await hr.setViewportSize(PHONE);
  await shot(hr, "review-390");

  // Achieng reads the manager's part, signs with a comment and downloads her copy.
  me = await open(ACHIENG, "/me?tab=documents", "My work");
  mine = me.locator("[data-slot=my-review]").filter({ hasText: "2026 first half" });
  await mine.getByText("Overall rating 4 of 5").waitFor({ timeout: 20_000 });
  await mine.getByRole("button", { name: "Sign" }).click();
  const sign = dialog(me, "Sign this review?");
  await sign.getByLabel("Comment (optional)").fill("Agreed");
  await sign.getByRole("button", { name: "Sign" }).click();
  await mine.getByText("Completed").waitFor();
  await mine.getByText("Signed by the employee on 20 May 2026").waitFor();
  await dismissToasts(me);
  const { name, text } = await downloadedPdf(me, mine.getByRole("button", { name: "My review PDF: 2026 first half" }));
  assert.equal(name, "review-achieng-otieno-2026-first-half.pdf");
  assert.match(text, /Performance review/);
  assert.match(text, /Weighted goal score: 3\.60 of 5/);
  assert.match(text, /Signed by the employee on 2026-05-20/);
  await shot(me, "mine");
  await me.setViewportSize(PHONE);
  await shot(me, "mine-390");

  // HR closes the cycle: its reviews stay as they are.
  hr = await open(OWNER, `/people/performance?cycle=${cycleId}`, "Performance");
  const closing = hr.locator("[data-slot=perf-cycle]");
  await closing.getByRole("button", { name: "Close the cycle" }).click();
  await dialog(hr, "Close 2026 first half?").getByRole("button", { name: "Close the cycle" }).click();
  await closing.getByText("Closed", { exact: true }).waitFor();
  assert.equal(await closing.getByRole("button", { name: "Add people" }).count(), 0);
  await shot(hr, "closed");
  await hr.getByRole("link", { name: "All cycles" }).click();
  const listed = hr.getByRole("list", { name: "Review cycles" }).getByRole("listitem", { name: "2026 first half" });
  await listed.locator("[data-slot=cycle-progress]").getByText("Completed").waitFor();
  await hr.setViewportSize(PHONE);
  await shot(hr, "cycles-390");
});
