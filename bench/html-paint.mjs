// Times a RekenBatch HTML page in Debian's Chromium (headless, driven by
// playwright-core): from the start of the navigation to the first contentful
// paint, and to the first frame painted after the page's script has run
// (the table with its rows and filter in place). Fresh page each round; the
// best and the median of the rounds are printed.
// Usage: node html-paint.mjs PAGE [rounds]
import { createRequire } from "node:module";
import path from "node:path";

const require = createRequire(path.resolve(process.env.PLAYWRIGHT_MODULES) + "/");
const { chromium } = require("playwright-core");
const [file, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText || 5);

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
});
const fcp = [], ready = [];
for (let r = 0; r < rounds; r++) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  await page.goto("file://" + path.resolve(file), { waitUntil: "load" });
  await page.waitForSelector("html[data-ready='1']", { timeout: 60000 });
  // The next frame after the script has run: its paint is the page as used.
  const t = await page.evaluate(() => new Promise(done => requestAnimationFrame(() => setTimeout(() => {
    const paint = performance.getEntriesByName("first-contentful-paint")[0];
    done({ fcp: paint ? paint.startTime : -1, ready: performance.now() });
  }, 0))));
  fcp.push(t.fcp);
  ready.push(t.ready);
  await context.close();
}
await browser.close();
const best = a => Math.min(...a).toFixed(0);
const median = a => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)].toFixed(0);
console.log(`paint: ${rounds} rounds; first contentful paint best ${best(fcp)} ms, median ${median(fcp)} ms; ` +
  `painted after the script best ${best(ready)} ms, median ${median(ready)} ms`);
