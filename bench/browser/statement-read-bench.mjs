// The first statement reading of a session in Chromium over the real engine
// (tools/web-harness): a Kenyan book's import screen loaded afresh, a 20-line
// M-PESA till statement chosen as soon as the screen's heading shows, and the
// time until the screen says what it read the file as. That first reading loads
// the book's pack, the readers' tables and the statement readers' module before
// it reads; a second file in the same page is timed apart.
//   JOBS=2 scripts/build.sh ci tavoro-call && (cd apps/web && npm run build)
//   taskset -c 0,1 env TAVORO_CALL=build/ci/tools/tavoro-call/tavoro-call \
//     node bench/browser/statement-read-bench.mjs [--runs N]
import { randomBytes } from 'node:crypto';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { startHarness } from '../../tools/web-harness/index.mjs';
import { REPO_ROOT } from '../../tools/web-harness/paths.mjs';
import { median } from './bench-entries.mjs';

const { values } = parseArgs({ options: { runs: { type: 'string', default: '5' } } });
const runs = Number(values.runs);
const KE = JSON.parse(readFileSync(path.join(REPO_ROOT, 'apps', 'web', 'src', 'packs', 'ke.json'), 'utf8'));
const READ_AS = 'Read as: M-PESA business statement';

function tillStatement(lines) {
  const rows = [
    'Account Holder:,MAMA MBOGA STORES',
    'Short Code:,5123456',
    'Time Period:,01/05/2026 - 20/05/2026',
    'Receipt No.,Completion Time,Initiation Time,Details,Transaction Status,Paid In,Withdrawn,Balance,Balance Confirmed,Reason Type,Other Party Info,Linked Transaction ID,A/C No.',
  ];
  for (let n = 1; n <= lines; n += 1) {
    const day = String(1 + (n % 20)).padStart(2, '0');
    rows.push(`SEK${String(n).padStart(7, '0')},2026-05-${day} 09:30:00,2026-05-${day} 09:30:00,Merchant Payment,` +
      `Completed,"${n * 100}.00",,"${(n * (n + 1)) * 50}.00",true,Pay Merchant,254722000111 - CUSTOMER ${n},,`);
  }
  return Buffer.from(`${rows.join('\n')}\n`);
}

const businessId = Array.from(randomBytes(16), (byte) => 'abcdefghijklmnopqrstuvwxyz234567'[byte % 32]).join('');
const harness = await startHarness({ clock: '2026-05-20T07:00:00Z' });
try {
  const setUp = await harness.books.request(businessId, 'setupCompany', [{
    name: 'Mama Mboga Stores', packId: KE.id, packVersion: KE.version, currency: KE.currency.code,
    fiscalYearStart: KE.fiscalYearStart, startDate: '2026-01-01', accounts: KE.chartOfAccounts, rules: KE.defaultRules,
  }]);
  if (setUp.ok === false) throw new Error(`setupCompany: ${setUp.message}`);
  const file = { name: 'mpesa-may.csv', mimeType: 'text/csv', buffer: tillStatement(20) };
  const first = [];
  const again = [];
  for (let run = 0; run < runs; run += 1) {
    const page = await harness.openPage('/money/import', { business: businessId });
    await page.getByRole('heading', { level: 1, name: 'Import a statement' }).waitFor({ timeout: 120_000 });
    const input = page.getByLabel('Statement file');
    let start = performance.now();
    await input.setInputFiles(file);
    await page.getByText(READ_AS).waitFor({ timeout: 120_000 });
    first.push(performance.now() - start);
    await page.getByRole('button', { name: 'Choose another file' }).click();
    start = performance.now();
    await input.setInputFiles({ ...file, name: 'mpesa-may-again.csv' });
    await page.getByText(READ_AS).waitFor({ timeout: 120_000 });
    again.push(performance.now() - start);
    if (page.problems.length > 0) console.log(`Page problems: ${page.problems.join('; ')}`);
    await page.context().close();
  }
  const ms = (value) => `${value.toFixed(0)} ms`;
  console.log(`A 20-line M-PESA statement read on the import screen; ${runs} fresh pages, from the file chosen to "${READ_AS}".`);
  console.log('| reading | median | worst |');
  console.log('|---|---:|---:|');
  console.log(`| first of the page (pack, readers' tables and module loaded) | ${ms(median(first))} | ${ms(Math.max(...first))} |`);
  console.log(`| second, same page | ${ms(median(again))} | ${ms(Math.max(...again))} |`);
} finally {
  await harness.close();
}
