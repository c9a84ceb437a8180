// The manual's pages in a real browser: Debian's Chromium, headless, driven
// through the DevTools protocol by puppeteer-core. The pages are written by
// the test program kelmanualpages into a fresh folder and opened from file://.
//
// What the search must find is the table of queries worked out by hand from
// the catalogue (kelcompiler/tests/kelsearchqueries.txt), which the C++
// search is held to as well; the entries themselves are checked against
// Manual.htm, the compiler's own listing of the catalogue.
//
// Environment: KEL_MANUAL_PAGES (the program), KEL_SEARCH_QUERIES (the table),
// KEL_CHROMIUM (default /usr/bin/chromium), KEL_SCREENSHOTS (folder for the
// PNG files).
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
const queriesFile = process.env.KEL_SEARCH_QUERIES;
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

// The table: { query, names, exact } per line; "QUERY => A, B" means the
// results begin with A, B; "QUERY == A, B" that they are exactly A, B.
function readQueries(file) {
  const cases = [];
  for (const line of fs.readFileSync(file, "utf8").split("\n")) {
    if (line.trim() === "" || line.trim().startsWith("#")) continue;
    const begins = line.indexOf(" => ");
    const exact = begins === -1;
    const at = exact ? line.indexOf(" ==") : begins;
    assert.ok(at > 0, line);
    const rest = line.slice(at + 3).trim();
    cases.push({ query: line.slice(0, at), names: rest === "" ? [] : rest.split(",").map((name) => name.trim()), exact });
  }
  return cases;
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
      names: names.slice().sort(),
      inOrder: names,
      familiesShown: Array.from(document.querySelectorAll(".family")).filter(shown).length,
      resultsShown: shown(document.getElementById("search-results")),
      navCounts: Object.fromEntries(Array.from(document.querySelectorAll("nav li[data-for]"))
        .filter(shown).map((item) => [item.getAttribute("data-for"), item.querySelector(".n").textContent])),
      homes: Object.fromEntries(Array.from(document.querySelectorAll(".group .fn"))
        .map((entry) => [entry.querySelector(".fn-name").textContent, entry.closest(".group").id])),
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
  assert.ok(queriesFile, "KEL_SEARCH_QUERIES names the table of queries");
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

test("the search box finds what writers look for, best first, and gives every function back when cleared", async () => {
  const page = await openPage("reference.html", 1400);
  const all = await visibleState(page);
  assert.equal(all.searchShown, true);
  assert.deepEqual(all.names, manualEntries.map((entry) => entry.name).sort());
  assert.equal(all.count, "430 functions");
  assert.equal(all.noMatch, false);
  assert.equal(all.resultsShown, false);
  const homes = all.homes;
  assert.equal(Object.keys(homes).length, 430);

  const cases = readQueries(queriesFile);
  assert.ok(cases.length >= 18, `${cases.length} queries`);
  for (const { query, names, exact } of cases) {
    await typeQuery(page, query);
    const state = await visibleState(page);
    const shown = exact ? state.inOrder : state.inOrder.slice(0, names.length);
    assert.deepEqual(shown, names, `found after typing "${query}", best first`);
    assert.equal(state.count, `${state.inOrder.length} of 430 functions`, query);
    assert.equal(state.noMatch, state.inOrder.length === 0, query);
    assert.equal(state.familiesShown, 0, `the groups are hidden while "${query}" is searched`);
    assert.equal(state.resultsShown, state.inOrder.length > 0, query);
    // The index beside shows each group that holds a function found, with the
    // number found in it.
    const perGroup = {};
    for (const name of state.inOrder) perGroup[homes[name]] = (perGroup[homes[name]] || 0) + 1;
    const expectedNav = Object.fromEntries(Object.entries(perGroup).map(([id, n]) => [id, String(n)]));
    assert.deepEqual(state.navCounts, expectedNav, `the index after "${query}"`);
    if (query === "wait") await screenshot(page, "reference-1400-search.png");
  }

  // Cleared, every function is back in its group, in name order, as before.
  await typeQuery(page, "");
  const cleared = await visibleState(page);
  assert.deepEqual(cleared.inOrder, all.inOrder);
  assert.deepEqual(cleared.homes, homes);
  assert.equal(cleared.count, "430 functions");
  assert.equal(cleared.familiesShown, 2);
  assert.equal(cleared.resultsShown, false);
  for (const group of cleared.groups) assert.equal(group.count, String(group.entries), group.id);
  await page.close();
});

test("names in descriptions are links to their entries, also from a search", async () => {
  const page = await openPage("reference.html", 1400);
  const links = await page.evaluate(() =>
    Array.from(document.querySelectorAll(".fn a.fn-ref")).map((link) => ({
      href: link.getAttribute("href"),
      text: link.textContent,
      from: link.closest(".fn").querySelector(".fn-name").textContent,
      target: document.getElementById(link.getAttribute("href").slice(1)) !== null,
    })));
  const names = new Set(manualEntries.map((entry) => entry.name));
  assert.equal(new Set(links.map((link) => link.href)).size, 124);
  for (const link of links) {
    assert.equal(link.href, `#${link.text}`, JSON.stringify(link));
    assert.ok(names.has(link.text) && link.target && link.text !== link.from, JSON.stringify(link));
  }

  // PlayAnim's description names Wait (worked out from the catalogue). Found
  // by a search, the link leaves the search and shows Wait in its group.
  await typeQuery(page, "play anim");
  const link = await page.$("#PlayAnim .fn-desc a.fn-ref[href='#Wait']");
  assert.ok(link, "PlayAnim's description links to Wait");
  await link.click();
  await page.waitForFunction(() => location.hash === "#Wait");
  const after = await page.evaluate(() => {
    const target = document.querySelector(":target");
    const box = target.getBoundingClientRect();
    return {
      name: target.querySelector(".fn-name").textContent,
      query: document.getElementById("search-input").value,
      inGroup: target.parentElement.classList.contains("group"),
      top: box.top,
      height: window.innerHeight,
      shown: target.getClientRects().length > 0,
    };
  });
  assert.equal(after.name, "Wait");
  assert.equal(after.query, "");
  assert.ok(after.inGroup && after.shown, JSON.stringify(after));
  assert.ok(after.top >= 0 && after.top < after.height, JSON.stringify(after));
  await screenshot(page, "reference-1400-link.png");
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

test("the guide opens from the manual as a page of its own, and its links land", async () => {
  const page = await openPage("index.htm", 1400);
  const main = page.frames().find((frame) => frame.name() === "main");
  const link = await main.$("a[href='guide.html']");
  assert.ok(link, "Information.htm links to guide.html");
  await Promise.all([page.waitForNavigation({ waitUntil: "load" }), link.click()]);
  // The link leaves the frames: the guide fills the window.
  assert.ok(page.url().endsWith("/guide.html"), page.url());
  assert.equal(await page.$eval("h1", (heading) => heading.textContent), "Writing Kel scripts");
  const tables = await page.$$eval("main table", (all) => all.length);
  assert.ok(tables > 10, `${tables} tables`);
  await screenshot(page, "guide-1400.png");

  // The contents list's link to Common mistakes lands on that heading.
  await page.click("a[href='#common-mistakes']");
  await page.waitForFunction(() => location.hash === "#common-mistakes");
  const landed = await page.evaluate(() => {
    const target = document.querySelector(":target");
    return { tag: target.tagName, text: target.textContent, top: target.getBoundingClientRect().top, height: innerHeight };
  });
  assert.deepEqual([landed.tag, landed.text], ["H2", "Common mistakes"]);
  assert.ok(landed.top >= 0 && landed.top < landed.height, JSON.stringify(landed));

  // Back to the manual from the bar at the top.
  await Promise.all([page.waitForNavigation({ waitUntil: "load" }), page.click("header a[href='reference.html']")]);
  assert.ok(page.url().endsWith("/reference.html"), page.url());
  await page.close();

  // On a phone, wide code and tables scroll by themselves, not the page.
  const phone = await openPage("guide.html", 390, 844);
  const width = await phone.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(width <= 390, `no sideways scrolling at 390 px (page is ${width} px)`);
  await screenshot(phone, "guide-390.png");
  await phone.close();
});
