// RekenBatch's HTML reports in a real browser: Debian's Chromium, headless,
// driven by playwright-core. Each page is loaded from a file:// URL; the
// checks read the DOM after the page's script has run and after clicks and
// typing in the filter, and fail on any console error, uncaught exception or
// request that leaves the file.
// Usage: node html-report.mjs PAGES_DIR SCREENSHOT_DIR
import { createRequire } from "node:module";
import path from "node:path";
import fs from "node:fs";

const require = createRequire(path.resolve(process.env.PLAYWRIGHT_MODULES) + "/");
const { chromium } = require("playwright-core");

const [pages, shots] = process.argv.slice(2);
fs.mkdirSync(shots, { recursive: true });
let failures = 0;
function check(ok, what, detail) {
  console.log((ok ? "ok   " : "FAIL ") + what + (ok || detail === undefined ? "" : ": " + JSON.stringify(detail)));
  if (!ok) failures++;
}
function same(got, want, what) {
  check(JSON.stringify(got) === JSON.stringify(want), what, { got, want });
}

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--allow-file-access-from-files"],
});

// Opens a page and watches it: console errors, uncaught exceptions, requests.
async function open(file) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  const problems = [];
  page.on("console", m => { if (m.type() === "error") problems.push(m.type() + ": " + m.text()); });
  page.on("pageerror", e => problems.push("uncaught: " + e.message));
  page.on("dialog", d => { problems.push("dialog: " + d.message()); d.dismiss(); });
  page.on("request", r => { if (!/^(file|data):/.test(r.url())) problems.push("request: " + r.url()); });
  const url = "file://" + path.resolve(pages, file);
  const started = Date.now();
  await page.goto(url, { waitUntil: "load" });
  await page.waitForSelector("html[data-ready='1']", { timeout: 20000 });
  return { page, problems, context, loadMs: Date.now() - started };
}

const visibleNames = page => page.$$eval("#cases tr.case", rows =>
  rows.filter(r => !r.hidden && r.offsetParent !== null).map(r => r.querySelector(".name").textContent));
const shown = page => page.$eval("#shown", e => Number(e.getAttribute("data-shown")));
const counts = page => page.$$eval("#counts tr[data-o]", rows =>
  Object.fromEntries(rows.map(r => [r.getAttribute("data-o"), Number(r.querySelector(".n").textContent)])));
const inert = page => page.evaluate(() => ({
  images: document.images.length,
  scripts: document.scripts.length,
  pwned: typeof window.pwned,
}));
async function only(page, key) {
  for (const box of await page.$$("#filter input[type=checkbox]"))
    if ((await box.getAttribute("value") === key) !== await box.isChecked()) await box.click();
}

// ---- a run of RekenBatch with every outcome -------------------------------
{
  const { page, problems, context } = await open("outcomes.html");
  same(await counts(page), {
    "passed": 2, "differs": 1, "wrong-code": 1, "no-expected": 1, "no-output": 1, "bad-expected": 1, "not-xml": 1,
    "bad-input": 1, "engine-error": 1, "not-saved": 1, "crashed": 1, "timeout": 1, "not-run": 0,
  }, "outcomes: counts per outcome");
  const data = await page.evaluate(() => window.rekenReport.data);
  same([data.cases, data.passed, data.failed], [13, 2, 11], "outcomes: the page's data agrees");
  same(data.engine.version, 'RekenTest </script><img src=x onerror="window.pwned=1">',
       "outcomes: the hostile version read back from the page's data as it was");
  same((await visibleNames(page)).length, 13, "outcomes: every row visible at first");
  same(await page.$eval("#verdict", e => e.textContent), "2 passed, 11 failed", "outcomes: verdict");

  await page.click("#failed");
  same(await shown(page), 11, "outcomes: 'not passed' shows 11");
  same((await visibleNames(page)).length, 11, "outcomes: 11 rows visible");
  await only(page, "differs");
  same(await visibleNames(page), ["sub\\b_anders.xml"], "outcomes: the box 'differs' alone shows the differing case");
  await page.click("#all");
  await page.fill("#name", "MELDING");
  same(await visibleNames(page), ["d_melding.xml"], "outcomes: the name box (any letter case)");
  await page.fill("#name", "");
  same(await shown(page), 13, "outcomes: an empty name box shows all");

  // The differing case's details: both documents, the differing lines marked.
  const row = page.locator("#cases tr.case", { hasText: "b_anders.xml" });
  await row.locator("button.more").click();
  const marks = await page.$$eval("tr.det mark.d", ms => ms.map(m => [m.getAttribute("data-p"), m.textContent.trim()]));
  same(marks, [
    ["/kopie/a/regel[2]/@b", '<regel b="3"/>'],
    ["/kopie/a/t/text()", '<t>&lt;/script&gt;&lt;img src=x onerror="window.pwned=1"&gt;</t>'],
    ["/kopie/a/regel[2]/@b", '<regel b="2"/>'],
    ["/kopie/a/t/text()", "<t>anders</t>"],
  ], "outcomes: marked lines in expected and actual");
  same(await page.$$eval("tr.det .paths code.p", cs => cs.map(c => c.textContent)),
       ["/kopie/a/regel[2]/@b", "/kopie/a/t/text()"], "outcomes: the path list beside them");
  same(await page.$$eval("tr.det .doc", ds => ds.length), 2, "outcomes: side by side");
  const markBox = await page.locator("tr.det mark.d").first().boundingBox();
  check(markBox && markBox.width > 0 && markBox.height > 0, "outcomes: the mark is rendered", markBox);

  // The hostile texts read as text and ran nothing, also once every detail is open.
  const names = await page.$$eval("#cases td.name", ts => ts.map(t => t.textContent));
  check(names.includes("m_&lt;i&gt;'&amp;.xml"), "outcomes: hostile case name as text", names);
  check((await page.$eval("#facts", t => t.textContent)).includes('RekenTest </script><img src=x onerror="window.pwned=1">'),
        "outcomes: hostile engine version as text");
  const melding = await page.locator("#cases tr.case", { hasText: "d_melding.xml" }).locator("td.first").textContent();
  check(melding.startsWith('</script><img src=x onerror="window.pwned=1"> (HRESULT'), "outcomes: hostile engine message as text", melding);
  for (const button of await page.$$("#cases button.more[aria-expanded=false]")) await button.click();
  same(await page.$$eval("tr.det", ds => ds.length), 11, "outcomes: every failed case has details");
  await page.waitForTimeout(300);
  same(await inert(page), { images: 0, scripts: 2, pwned: "undefined" }, "outcomes: nothing hostile ran or rendered");
  for (const button of await page.$$("#cases button.more[aria-expanded=true]")) await button.click();

  // The screenshot: every case, the differing one opened.
  await row.locator("button.more").click();
  await page.screenshot({ path: path.join(shots, "rekenbatch-report.png"), fullPage: true });
  same(problems, [], "outcomes: no console error, exception or request");
  await context.close();
}

// ---- two engines, from hand-made results ----------------------------------
if (fs.existsSync(path.join(pages, "against-handmade.html"))) {
  const { page, problems, context } = await open("against-handmade.html");
  same(await counts(page), { "same": 1, "differ": 1, "code": 1, "only-a": 1, "only-b": 1, "both": 1, "not-run": 1 },
       "against: counts per pair outcome");
  same(await page.evaluate(() => window.rekenReport.data.engineB.version),
       '</script><img src=x onerror="window.pwned=1">&amp;\u2028\'', "against: the hostile version read back from the data");
  same(await page.$$eval("#chart circle", cs => cs.length), 6, "against: a point per case both engines ran");
  same(await page.$$eval("#chart #diagonal", ls => ls.length), 1, "against: the diagonal");
  const chart = await page.locator("#chart").boundingBox();
  check(chart && chart.width > 300 && chart.height > 300, "against: the chart is drawn", chart);
  await page.click("#failed");
  same(await shown(page), 6, "against: 'not passed' shows all but SAME");
  await only(page, "differ");
  const visible = await visibleNames(page);
  same(visible.length, 1, "against: the box 'differ' alone");
  await page.click("#all");
  await page.locator("#cases tr.case", { hasText: "DIFFER" }).locator("button.more").click();
  same(await page.$$eval("tr.det mark.d", ms => ms.map(m => m.textContent.trim())), ['<uit v="1"/>', '<uit v="2"/>'],
       "against: A's and B's outputs side by side, marked");
  for (const button of await page.$$("#cases button.more[aria-expanded=false]")) await button.click();
  same(await inert(page), { images: 0, scripts: 2, pwned: "undefined" }, "against: nothing hostile ran or rendered");
  for (const button of await page.$$("#cases button.more[aria-expanded=true]")) await button.click();
  await page.locator("#cases tr.case", { hasText: "DIFFER" }).locator("button.more").click();
  await page.screenshot({ path: path.join(shots, "rekenbatch-against.png"), fullPage: true });
  same(problems, [], "against: no console error, exception or request");
  await context.close();
} else {
  check(false, "against: the page was not written");
}

// ---- 10,000 cases ----------------------------------------------------------
if (fs.existsSync(path.join(pages, "single-10000.html"))) {
  const { page, problems, context, loadMs } = await open("single-10000.html");
  const listed = () => page.$eval("#shown", e => Number(e.getAttribute("data-listed")));
  same(await shown(page), 10000, "10000: all rows match");
  same(await listed(page), 1000, "10000: the first 1000 listed");
  same((await visibleNames(page)).length, 1000, "10000: 1000 rows visible");
  await page.click("#more");
  same(await listed(page), 2000, "10000: 'list more' lists 1000 more");
  let t = Date.now();
  await page.fill("#name", "geval123");
  same(await shown(page), 11, "10000: the name box");
  await page.fill("#name", "");
  await page.click("#failed");
  same(await shown(page), 1000, "10000: 'not passed'");
  same([await listed(page), await page.$eval("#more", b => b.hidden)], [1000, true], "10000: all 1000 listed, no 'more'");
  const filterMs = Date.now() - t;
  // One filter in the page itself, until the layout is done.
  const oneMs = await page.evaluate(() => {
    const t0 = performance.now();
    document.getElementById("all").click();
    void document.body.offsetHeight;
    return Math.round(performance.now() - t0);
  });
  same([await shown(page), await listed(page)], [10000, 1000], "10000: 'all' again");
  console.log(`     10000 cases: loaded in ${loadMs} ms, three filters by the driver in ${filterMs} ms, one in the page ${oneMs} ms`);
  check(loadMs < 20000 && filterMs < 20000 && oneMs < 5000, "10000: usable speed", { loadMs, filterMs, oneMs });
  same(problems, [], "10000: no console error, exception or request");
  await context.close();
}

await browser.close();
console.log(failures === 0 ? "all browser checks passed" : `${failures} browser checks failed`);
process.exit(failures === 0 ? 0 : 1);
