// The manual's pages in a real browser: Debian's Chromium, headless, driven
// through the DevTools protocol by puppeteer-core. The pages are written by
// the test program kelmanualpages into a fresh folder and opened from file://.
//
// What a visible entry must be is worked out from Manual.htm, the compiler's
// own listing of the catalogue, never from reference.html: an entry stays
// visible when every word of the query (split at blanks, without regard to
// case) occurs in its name or in its description.
//
// Environment: KEL_MANUAL_PAGES (the program), KEL_CHROMIUM (default
// /usr/bin/chromium), KEL_SCREENSHOTS (folder for the PNG files).
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const puppeteer = require("puppeteer-core");

const chromiumPath = process.env.KEL_CHROMIUM || "/usr/bin/chromium";
const pagesProgram = process.env.KEL_MANUAL_PAGES;
const screenshotFolder = process.env.KEL_SCREENSHOTS || path.join(__dirname, "screenshots");

let scratch;
let browser;
let manualEntries; // [{ number, name, description }] from Manual.htm

function decodeEntities(text) {
  return text
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&quot;/g, '"')
    .replace(/&#39;/g, "'")
    .replace(/&amp;/g, "&");
}

// One entry per block of Manual.htm: its number (the anchor the index links
// to), its name from the definition line "{i} Wait ({f} Time)", and its
// description as text (markup read as a blank).
function readManual(file) {
  const descriptionStart =
    "<B>Description:</B></FONT></TD></TR><TR><TD BGCOLOR=F4F4F4 COLSPAN=2><FONT COLOR=000000 SIZE=2>";
  const descriptionEnd = "</FONT></TD></TR><!--<TR>";
  const entries = [];
  for (const line of fs.readFileSync(file, "latin1").split("\n")) {
    const definition = /<A ID="(\d+)">([^<]*)<\/A>/.exec(line);
    if (!definition) continue;
    const name = /^\{[a-z]\} (.*) \(/.exec(definition[2]);
    assert.ok(name, `definition line ${definition[2]}`);
    const start = line.indexOf(descriptionStart) + descriptionStart.length;
    const end = line.indexOf(descriptionEnd, start);
    const description = decodeEntities(line.slice(start, end).replace(/<[^>]*>/g, " "));
    entries.push({ number: Number(definition[1]), name: name[1], description });
  }
  return entries;
}

function expectedMatches(query) {
  const words = query.toLowerCase().split(/\s+/).filter((word) => word !== "");
  return manualEntries
    .filter((entry) => {
      const text = `${entry.name}\n${entry.description}`.toLowerCase();
      return words.every((word) => text.includes(word));
    })
    .map((entry) => entry.name)
    .sort();
}

function pageUrl(name) {
  return pathToFileURL(path.join(scratch, "pages", name)).href;
}

async function openPage(name, width, height = 900) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  await page.goto(pageUrl(name), { waitUntil: "load" });
  return page;
}

async function screenshot(page, name) {
  fs.mkdirSync(screenshotFolder, { recursive: true });
  await page.screenshot({ path: path.join(screenshotFolder, name) });
}

// What the reader sees: the names of the entries that are rendered, the
// groups that are rendered, and whether each group shows an entry.
async function visibleState(page) {
  return page.evaluate(() => {
    const shown = (element) => element.getClientRects().length > 0;
    const names = Array.from(document.querySelectorAll(".fn"))
      .filter(shown)
      .map((entry) => entry.querySelector(".fn-name").textContent);
    const groups = Array.from(document.querySelectorAll(".group")).map((group) => ({
      id: group.id,
      shown: shown(group),
      entries: Array.from(group.querySelectorAll(".fn")).filter(shown).length,
      count: group.querySelector("h3 .n").textContent,
    }));
    const count = document.getElementById("match-count");
    const noMatch = document.getElementById("no-match");
    return {
      names: names.sort(),
      groups,
      count: count && shown(count) ? count.textContent : null,
      noMatch: shown(noMatch),
      searchShown: shown(document.getElementById("search-box")),
      pageWidth: document.documentElement.scrollWidth,
    };
  });
}

async function typeQuery(page, query) {
  await page.click("#search-input", { clickCount: 3 });
  await page.keyboard.press("Backspace");
  if (query !== "") await page.type("#search-input", query);
}

before(async () => {
  assert.ok(pagesProgram, "KEL_MANUAL_PAGES names the program that writes the pages");
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "kelmanual-browser-"));
  execFileSync(pagesProgram, [path.join(scratch, "pages")], { stdio: "inherit" });
  manualEntries = readManual(path.join(scratch, "pages", "Manual.htm"));
  assert.equal(manualEntries.length, 430);

  const args = [
    "--headless",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    `--user-data-dir=${path.join(scratch, "profile")}`,
  ];
  // Chromium's sandbox refuses to start as root; only then is it switched off.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  browser = await puppeteer.launch({ executablePath: chromiumPath, ignoreDefaultArgs: true, args });
});

after(async () => {
  if (browser) await browser.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

test("typing into the search box leaves exactly the matching functions visible", async () => {
  const page = await openPage("reference.html", 1400);
  const all = await visibleState(page);
  assert.equal(all.searchShown, true);
  assert.deepEqual(all.names, manualEntries.map((entry) => entry.name).sort());
  assert.equal(all.count, "430 functions");
  assert.equal(all.noMatch, false);

  // Worked out by hand from the catalogue, to hold the rule itself fast:
  // only RandomInt has "randomint" in its name or description; "quaternion"
  // is in the names or descriptions of four functions, two of which also
  // speak of the player.
  const byHand = [
    ["RANDOMINT", ["RandomInt"]],
    ["quaternion", ["D_PlayerGlide", "D_PlayerTeleport", "D_ToStringQuaternion", "MakeQuaternion"]],
    ["  Quaternion   player ", ["D_PlayerGlide", "D_PlayerTeleport"]],
  ];
  for (const [query, names] of byHand) assert.deepEqual(expectedMatches(query), names.slice().sort(), query);

  const queries = ["Wait", "wait", "RANDOMINT", "quaternion", "  Quaternion   player ", "D_Music", "sound", "GetArg",
    "zzqqxx"];
  for (const query of queries) {
    await typeQuery(page, query);
    const state = await visibleState(page);
    const expected = expectedMatches(query);
    assert.deepEqual(state.names, expected, `visible after typing "${query}"`);
    assert.equal(state.count, `${expected.length} of 430 functions`, query);
    assert.equal(state.noMatch, expected.length === 0, query);
    for (const group of state.groups) {
      assert.equal(group.shown, group.entries > 0, `group ${group.id} after "${query}"`);
      if (group.shown) assert.equal(group.count, String(group.entries), `count of group ${group.id}`);
    }
    if (query === "Wait") await screenshot(page, "reference-1400-search.png");
  }
  assert.ok(expectedMatches("Wait").length > 1, "\"Wait\" matches more than the function of that name");
  assert.deepEqual(expectedMatches("zzqqxx"), []);

  await typeQuery(page, "");
  const cleared = await visibleState(page);
  assert.equal(cleared.names.length, 430);
  assert.equal(cleared.count, "430 functions");
  await page.close();
});

test("with scripts off every function is shown and the search box is not", async () => {
  const page = await browser.newPage();
  await page.setJavaScriptEnabled(false);
  await page.setViewport({ width: 390, height: 844 });
  await page.goto(pageUrl("reference.html"), { waitUntil: "load" });
  const state = await visibleState(page);
  assert.equal(state.searchShown, false);
  assert.equal(state.names.length, 430);
  assert.equal(state.noMatch, false);
  await page.close();
});

test("an entry is reachable by its name", async () => {
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844 });
  await page.goto(`${pageUrl("reference.html")}#D_Print`, { waitUntil: "load" });
  const target = await page.evaluate(() => {
    const entry = document.querySelector(":target");
    const box = entry.getBoundingClientRect();
    return {
      name: entry.querySelector(".fn-name").textContent,
      top: box.top,
      height: window.innerHeight,
      searchBottom: document.getElementById("search-box").getBoundingClientRect().bottom,
    };
  });
  assert.equal(target.name, "D_Print");
  // In view, and not under the search box that stays at the top.
  assert.ok(target.top >= target.searchBottom && target.top < target.height, JSON.stringify(target));
  await screenshot(page, "reference-390-entry.png");
  await page.close();
});

test("reference.html fits a phone's width and a wide screen", async () => {
  for (const width of [390, 1400]) {
    const page = await openPage("reference.html", width, width === 390 ? 844 : 900);
    const state = await visibleState(page);
    assert.ok(state.pageWidth <= width, `no sideways scrolling at ${width} px (page is ${state.pageWidth} px)`);
    await screenshot(page, `reference-${width}.png`);
    await typeQuery(page, "wait");
    await screenshot(page, `reference-${width}-wait.png`);
    await page.close();
  }
});

test("Information.htm reads at a phone's width and on a wide screen", async () => {
  for (const width of [390, 1400]) {
    const page = await openPage("Information.htm", width, width === 390 ? 844 : 900);
    const pageWidth = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(pageWidth <= width, `no sideways scrolling at ${width} px (page is ${pageWidth} px)`);
    fs.mkdirSync(screenshotFolder, { recursive: true });
    await page.screenshot({ path: path.join(screenshotFolder, `information-${width}.png`), fullPage: true });
    const table = await page.$("table");
    await table.screenshot({ path: path.join(screenshotFolder, `information-${width}-types.png`) });
    await page.close();
  }
});

test("index.htm shows the index and Information.htm in the frame named main", async () => {
  for (const width of [390, 1400]) {
    const page = await openPage("index.htm", width, width === 390 ? 844 : 900);
    const frames = page.frames();
    const main = frames.find((frame) => frame.name() === "main");
    const contents = frames.find((frame) => frame.name() === "contents");
    assert.ok(main && contents, "both frames are there");
    assert.ok(main.url().endsWith("/Information.htm"), main.url());
    assert.ok(contents.url().endsWith("/Contents.htm"), contents.url());
    const sizes = await page.evaluate(() =>
      Array.from(document.querySelectorAll("frame")).map((frame) => {
        const box = frame.getBoundingClientRect();
        return { width: box.width, height: box.height };
      }));
    for (const size of sizes) assert.ok(size.width > 0 && size.height > 0, JSON.stringify(sizes));
    // On a phone the index stands above the content, each the full width.
    if (width === 390) for (const size of sizes) assert.equal(size.width, 390, JSON.stringify(sizes));
    assert.ok(await main.$("h1"), "Information.htm is rendered");
    await screenshot(page, `index-${width}.png`);

    // A link of the index opens its function's block in the frame "main".
    const wait = manualEntries.find((entry) => entry.name === "Wait");
    const link = await contents.$(`a[href="Manual.htm#${wait.number}"]`);
    assert.ok(link, "the index links to Wait's block");
    await Promise.all([main.waitForNavigation({ waitUntil: "load" }), link.click()]);
    assert.ok(main.url().endsWith(`/Manual.htm#${wait.number}`), main.url());
    const heading = await main.$eval(`[id="${wait.number}"]`, (element) => element.textContent);
    assert.equal(heading, "{i} Wait ({f} Time)");
    await screenshot(page, `index-${width}-wait.png`);
    await page.close();
  }
});
