// RekenBatch's HTML reports in a real browser: Debian's Chromium, headless,
// driven by playwright-core. Each page is loaded from a file:// URL; the
// checks read the DOM after the page's script has run and after clicks and
// typing in the filter, and fail on any console error, uncaught exception or
// request that leaves the file. axe-core checks each page against WCAG 2.1 A
// and AA as it loads, filtered and with a case's documents open; each page is
// also read with JavaScript off, as a mail viewer or a locked-down browser
// shows it.
// Usage: node html-report.mjs PAGES_DIR SCREENSHOT_DIR
import { createRequire } from "node:module";
import path from "node:path";
import fs from "node:fs";

const require = createRequire(path.resolve(process.env.PLAYWRIGHT_MODULES) + "/");
const { chromium } = require("playwright-core");
const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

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

// axe-core's findings at WCAG 2.1 A and AA on the page as it stands. Evaluated
// by the driver, which the page's Content-Security-Policy does not bind: the
// page keeps its policy, so a breach of it still shows as a console error.
async function accessible(page, what) {
  if (await page.evaluate(() => typeof window.axe) === "undefined") await page.evaluate(axeSource);
  const violations = await page.evaluate(() => window.axe.run(document, {
    runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] },
    resultTypes: ["violations"],
  }).then(r => r.violations.map(v => ({ id: v.id, impact: v.impact, targets: v.nodes.map(n => n.target.join(" ")) }))));
  check(violations.length === 0, what + ": no axe-core violation of WCAG 2.1 A/AA", violations);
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
    "unstable": 0, "bad-input": 1, "engine-error": 1, "not-saved": 1, "crashed": 1, "timeout": 1, "not-run": 0,
  }, "outcomes: counts per outcome");
  const data = await page.evaluate(() => window.rekenReport.data);
  same([data.cases, data.passed, data.failed], [13, 2, 11], "outcomes: the page's data agrees");
  same(data.engine.version, 'RekenTest </script><img src=x onerror="window.pwned=1">',
       "outcomes: the hostile version read back from the page's data as it was");
  same((await visibleNames(page)).length, 13, "outcomes: every row visible at first");
  same(await page.$eval("#verdict", e => e.textContent), "2 passed, 11 failed", "outcomes: verdict");
  same(await page.isVisible("#no-script"), false, "outcomes: no note on a missing script");
  await accessible(page, "outcomes");

  await page.click("#failed");
  same(await shown(page), 11, "outcomes: 'not passed' shows 11");
  same((await visibleNames(page)).length, 11, "outcomes: 11 rows visible");
  await only(page, "differs");
  same(await visibleNames(page), ["sub\\b_anders.xml"], "outcomes: the box 'differs' alone shows the differing case");
  await accessible(page, "outcomes, filtered");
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
  // Each document scrolls on its own: the keyboard reaches it, and it is named by its heading.
  for (const side of ["Expected", "Actual"]) {
    const region = page.getByRole("region", { name: new RegExp("^" + side + " .*b_anders") });
    same([await region.count(), await region.getAttribute("tabindex")], [1, "0"], `outcomes: the ${side} document is a named, focusable region`);
  }
  await accessible(page, "outcomes, the documents open");

  // The hostile texts read as text and ran nothing, also once every detail is open.
  const names = await page.$$eval("#cases td.name", ts => ts.map(t => t.textContent));
  check(names.includes("m_&lt;i&gt;'&amp;.xml"), "outcomes: hostile case name as text", names);
  check((await page.$eval("#facts", t => t.textContent)).includes('RekenTest </script><img src=x onerror="window.pwned=1">'),
        "outcomes: hostile engine version as text");
  const melding = await page.locator("#cases tr.case", { hasText: "d_melding.xml" }).locator("td.first").textContent();
  check(melding.startsWith('</script><img src=x onerror="window.pwned=1"> (HRESULT'), "outcomes: hostile engine message as text", melding);
  for (const button of await page.$$("#cases button.more[aria-expanded=false]")) await button.click();
  same(await page.$$eval("tr.det", ds => ds.length), 11, "outcomes: every failed case has details");
  await accessible(page, "outcomes, every detail open");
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
  await accessible(page, "against");
  await page.click("#failed");
  same(await shown(page), 6, "against: 'not passed' shows all but SAME");
  await only(page, "differ");
  const visible = await visibleNames(page);
  same(visible.length, 1, "against: the box 'differ' alone");
  await accessible(page, "against, filtered");
  await page.click("#all");
  await page.locator("#cases tr.case", { hasText: "DIFFER" }).locator("button.more").click();
  same(await page.$$eval("tr.det mark.d", ms => ms.map(m => m.textContent.trim())), ['<uit v="1"/>', '<uit v="2"/>'],
       "against: A's and B's outputs side by side, marked");
  await accessible(page, "against, the documents open");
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
  await accessible(page, "10000");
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
  await page.click("#failed");
  await page.locator("#cases tr.case:not([hidden])").first().locator("button.more").click();
  await accessible(page, "10000, filtered, a case open");
  same(problems, [], "10000: no console error, exception or request");
  await context.close();
}

// ---- an explored run: its findings, each with both answers ----------------
// The run of RekenBatchExploreReportsTest: A against B with --explore 400
// --seed 7, and the merge of a run's two shards.
async function explorePage(file, what, inputs) {
  if (!fs.existsSync(path.join(pages, file))) {
    check(false, what + ": the page was not written");
    return;
  }
  for (const javaScriptEnabled of [true, false]) {
    const how = what + (javaScriptEnabled ? "" : ", no script");
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, javaScriptEnabled });
    const page = await context.newPage();
    const problems = [];
    page.on("console", m => { if (m.type() === "error") problems.push(m.type() + ": " + m.text()); });
    page.on("pageerror", e => problems.push("uncaught: " + e.message));
    page.on("request", r => { if (!/^(file|data):/.test(r.url())) problems.push("request: " + r.url()); });
    await page.goto("file://" + path.resolve(pages, file), { waitUntil: "load" });
    if (javaScriptEnabled) {
      await page.waitForSelector("html[data-ready='1']", { timeout: 20000 });
      const data = await page.evaluate(() => window.rekenReport.data);
      same([data.kind, data.seed, data.inputs, data.explored], ["explore", "7", inputs, inputs], how + ": the page's data");
    }
    same((await page.$$eval("#findings section.finding .sig", cs => cs.map(c => c.textContent))).sort(),
         ["B fails: CRASH", "differ: /factuur/@totaal"], how + ": a section per finding, named by its signature");
    check((await page.locator("#facts").innerText()).includes(`${inputs} of ${inputs}, derived from 2 stored inputs`),
          how + ": the inputs explored in the facts");
    const rounding = page.locator("section.finding", { has: page.locator(".sig", { hasText: "differ: /factuur/@totaal" }) });
    check(/^\d+ of \d+ inputs, the first input \d+$/.test(await rounding.locator("td.hits").innerText()),
          how + ": the hits and the first input", await rounding.locator("td.hits").innerText());
    check(/^\d+ candidates tried/.test(await rounding.locator("td.shrink").innerText()), how + ": the shrink's candidates");
    // A's and B's answers side by side, the differing total marked in each and visible.
    const panes = rounding.locator(".sbs .doc");
    same(await panes.locator("h4").evaluateAll(hs => hs.map(h => h.textContent.split(" ")[0])), ["A:", "B:"],
         how + ": A's and B's answers side by side");
    const marks = await rounding.locator(".sbs mark.d").evaluateAll(ms => ms.map(m => [m.getAttribute("data-p"), m.checkVisibility()]));
    same(marks, [["/factuur/@totaal", true], ["/factuur/@totaal", true]], how + ": the differing total marked in both");
    const left = await panes.nth(0).boundingBox(), right = await panes.nth(1).boundingBox();
    check(left && right && left.x + left.width <= right.x + 1 && Math.abs(left.y - right.y) < 2, how + ": the two beside each other", { left, right });
    check((await rounding.locator(".doc").first().innerText()).includes('<regel bedrag='), how + ": the minimal input shown");
    const crash = page.locator("section.finding", { has: page.locator(".sig", { hasText: "B fails: CRASH" }) });
    check((await crash.locator(".msg").innerText()).startsWith("B: "), how + ": B's crash said");
    if (javaScriptEnabled) {
      await accessible(page, what);
      await page.screenshot({ path: path.join(shots, file.replace(/\.html$/, ".png")), fullPage: true });
    }
    same(problems, [], how + ": no console error, exception or request");
    await context.close();
  }
}
await explorePage("explore.html", "explored", 400);
await explorePage("explore-merged.html", "explored, merged shards", 401);

// ---- without JavaScript ---------------------------------------------------
// As a mail viewer or a locked-down browser shows a page: every case listed,
// no filter, each case's details (all but the documents) in its row, and a
// note on what needs the script. `open`: how many details to open by a click.
async function withoutScript(file, what, { rows, details, open, contains }) {
  if (!fs.existsSync(path.join(pages, file))) return;
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, javaScriptEnabled: false });
  const page = await context.newPage();
  const problems = [];
  page.on("console", m => { if (m.type() === "error") problems.push(m.type() + ": " + m.text()); });
  page.on("request", r => { if (!/^(file|data):/.test(r.url())) problems.push("request: " + r.url()); });
  await page.goto("file://" + path.resolve(pages, file), { waitUntil: "load" });
  same(await page.evaluate(() => document.documentElement.hasAttribute("data-ready")), false,
       what + ", no script: the page's script did not run");
  check(await page.isVisible("#no-script"), what + ", no script: the note on what needs the script shows");
  same([await page.isVisible("#filter"), await page.locator("#cases button.more").first().isVisible()], [false, false],
       what + ", no script: neither the filter nor a control that needs the script shows");
  same(await page.$$eval("#cases tr.case", rs => rs.filter(r => r.checkVisibility()).length), rows,
       what + ", no script: every case listed");
  // A row's details hold what the script's would, but the documents.
  const differing = await page.$$eval("#cases tr.case", rs => rs.flatMap(r => {
    const name = r.querySelector(".name").textContent;
    const button = r.querySelector("button.more"), detail = r.querySelector("td.first details");
    if (!button !== !detail) return [name + ": details for one way of reading only"];
    if (!detail) return [];
    const want = document.getElementById(button.getAttribute("data-d")).content.cloneNode(true);
    want.querySelectorAll(".sbs").forEach(e => e.remove());
    want.querySelectorAll("p.note").forEach(e => { if (e.textContent.includes("documents are shown")) e.remove(); });
    const words = t => t.replace(/\s+/g, " ").trim();
    const got = words(Array.from(detail.childNodes).filter(n => n.nodeName !== "SUMMARY").map(n => n.textContent).join(""));
    return got === words(want.textContent) ? [] : [{ name, got, want: words(want.textContent) }];
  }));
  same(differing, [], what + ", no script: each row's details as the script's, without the documents");
  const summaries = page.locator("#cases td.first details > summary");
  same(await summaries.count(), details, what + ", no script: details in each row that has them");
  const picked = open === "all" ? [...Array(details).keys()] : [0, details - 1];
  for (const i of picked) await summaries.nth(i).click();
  same(await page.$$eval("#cases td.first details[open]", ds =>
    ds.filter(d => Array.from(d.children).slice(1).every(c => c.checkVisibility())).length), picked.length,
       what + ", no script: a click on \"details\" shows them");
  const shownText = await page.locator("#cases").innerText();
  for (const text of contains) check(shownText.includes(text), what + ", no script: shows " + JSON.stringify(text));
  same(await inert(page), { images: 0, scripts: 2, pwned: "undefined" }, what + ", no script: nothing hostile rendered");
  if (open === "all")
    await page.screenshot({ path: path.join(shots, file.replace(/\.html$/, "-noscript.png")), fullPage: true });
  same(problems, [], what + ", no script: no console error (the policy allows its style) or request");
  await context.close();
}

// ---- the shards of a run merged into one page ----------------------------
if (fs.existsSync(path.join(pages, "one-merged.html"))) {
  const { page, problems, context } = await open("one-merged.html");
  const c = await counts(page);
  same([c["passed"], c["differs"], c["wrong-code"], c["no-expected"], c["engine-error"], c["crashed"]],
       [2, 1, 1, 1, 1, 1], "merged: the counts of the whole run");
  same(await page.$$eval("#facts th", ths => ths.map(t => t.textContent).filter(t => t.startsWith("Shard"))),
       ["Shard 1/4", "Shard 2/4", "Shard 3/4", "Shard 4/4"], "merged: each shard's run named");
  await accessible(page, "merged");
  await page.click("#failed");
  same(await shown(page), 5, "merged: 'not passed' shows the five that did not");
  // The table of paths: a click on a path shows only the cases that differ there, with the other filters.
  same(await page.$$eval("#paths tbody tr", rs => rs.map(r => Array.from(r.children).map(c => c.textContent))),
       [["/kopie/a/r/@b", "1", "1", "0.5"]], "merged: the table of paths of the whole run");
  same(await page.$eval("#unmatched-rules li", l => l.textContent),
       "rekenbatch.rules:2: //nergens ignore matched nothing in 4 cases", "merged: the rule line that matched nothing");
  const pathButton = page.locator("#paths button.path", { hasText: "/kopie/a/r/@b" });
  same(await page.isVisible("#any-path"), false, "merged: no 'any path' before a path is chosen");
  await pathButton.click();
  same([await visibleNames(page), await pathButton.getAttribute("aria-pressed")], [["b_anders.xml"], "true"],
       "merged: a click on a path shows only the case that differs there");
  await accessible(page, "merged, filtered by a path");
  await page.fill("#name", "zonder");
  same(await visibleNames(page), [], "merged: the path and the name box together");
  await page.fill("#name", "");
  await only(page, "differs");
  same(await visibleNames(page), ["b_anders.xml"], "merged: the path and an outcome's box together");
  await page.click("#all");
  same(await visibleNames(page), ["b_anders.xml"], "merged: 'all' leaves the path chosen");
  await page.click("#any-path");
  same([await shown(page), await pathButton.getAttribute("aria-pressed"), await page.isVisible("#any-path")],
       [7, "false", false], "merged: 'any path' shows every case again");
  await pathButton.click();
  await pathButton.click();
  same(await shown(page), 7, "merged: a second click on the path takes its filter away");
  same(problems, [], "merged: no console error, exception or request");
  await context.close();
} else {
  check(false, "merged: the page was not written");
}

// ---- a speed gate that failed: the slower cases marked and filtered --------
if (fs.existsSync(path.join(pages, "speed.html"))) {
  const { page, problems, context } = await open("speed.html");
  same(await page.$$eval("#cases tr[data-slower] .name", ns => ns.map(n => n.textContent)),
       ["b_traag.xml", "d_traag.xml"], "speed: the slower cases marked in their rows");
  same(await page.$$eval("#chart circle.slow", cs => cs.length), 2, "speed: and ringed in the chart");
  check((await page.locator("#facts").innerText()).includes("failed: 2 cases significantly slower"),
        "speed: the gate's verdict in the facts");
  await page.click("#slower-only");
  same(await visibleNames(page), ["b_traag.xml", "d_traag.xml"], "speed: the box shows only them");
  await accessible(page, "speed, filtered");
  await page.click("#slower-only");
  await page.click("#all");
  same([await page.isChecked("#slower-only"), await shown(page)], [false, 6],
       "speed: 'all' checks every outcome's box, not the box of the slower cases");
  same(problems, [], "speed: no console error, exception or request");
  await context.close();
} else {
  check(false, "speed: the page was not written");
}

// ---- the cases that differ in numbers only, marked and filtered -----------
// Pages of RekenBatch runs merged from their results files, on one engine and on two.
async function numericPage(file, what, { rows, numeric }) {
  if (!fs.existsSync(path.join(pages, file))) {
    check(false, what + ": the page was not written");
    return;
  }
  const { page, problems, context } = await open(file);
  same(await page.$$eval("#cases tr[data-numeric] .name", ns => ns.map(n => n.textContent)), numeric,
       what + ": the cases that differ in numbers only marked in their rows");
  same(await page.evaluate(() => window.rekenReport.data.numericOnly), numeric.length, what + ": and counted in the data");
  same((await page.locator("label", { has: page.locator("#numeric-only") }).innerText()).trim(),
       `NUMERIC Only numeric differences (${numeric.length})`, what + ": the box named by its label");
  await accessible(page, what);
  await page.click("#numeric-only");
  same([await visibleNames(page), await shown(page)], [numeric, numeric.length], what + ": the box shows exactly them");
  await accessible(page, what + ", filtered");
  await page.click("#failed");
  same([await page.isChecked("#numeric-only"), await visibleNames(page)], [true, numeric],
       what + ": 'not passed' leaves the box as it was");
  await page.fill("#name", numeric[0].slice(0, 3));
  same(await visibleNames(page), [numeric[0]], what + ": with the name box");
  await page.fill("#name", "");
  await page.screenshot({ path: path.join(shots, file.replace(/\.html$/, ".png")), fullPage: true });
  await page.click("#numeric-only");
  await page.click("#all");
  same(await shown(page), rows, what + ": without the box every case again");
  same(problems, [], what + ": no console error, exception or request");
  await context.close();
}
await numericPage("numeric-two.html", "numbers, two engines", { rows: 5, numeric: ["a_getal.xml", "e_getal.xml"] });
await numericPage("numeric-one.html", "numbers, one engine", { rows: 5, numeric: ["a_getal.xml"] });

await withoutScript("one-merged.html", "merged", { rows: 7, details: 5, open: "all", contains: ["b_anders.xml"] });
await withoutScript("outcomes.html", "outcomes", {
  rows: 13, details: 11, open: "all",
  contains: ["/kopie/a/regel[2]/@b: expected 3, actual 2", "The engine's text is kept in",
             '</script><img src=x onerror="window.pwned=1"> (HRESULT'],
});
await withoutScript("against-handmade.html", "against", {
  rows: 7, details: 5, open: "all", contains: ["/uit/@v: A 1, B 2", "Result code: A 0, B 7", "A: engine crashed"],
});
await withoutScript("numeric-two.html", "numbers, two engines", {
  rows: 5, details: 4, open: "all", contains: ["DIFFER NUMERIC", "/tweeling/@waarde: A 1.25, B 1.5"],
});
await withoutScript("numeric-one.html", "numbers, one engine", {
  rows: 5, details: 4, open: "ends", contains: ["FAIL NUMERIC"],
});
await withoutScript("single-10000.html", "10000", {
  rows: 10000, details: 1000, open: "ends", contains: ["/a/@b: expected 1, actual 2"],
});

await browser.close();
console.log(failures === 0 ? "all browser checks passed" : `${failures} browser checks failed`);
process.exit(failures === 0 ? 0 : 1);
