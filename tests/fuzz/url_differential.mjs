// Compares our URL parser with Node.js's own URL on a corpus of the URL fuzz target and on
// inputs built from URL pieces (a fixed pseudo-random sequence): where both accept an input, the
// serialisations must be the same, or the difference must have a reason listed below.
// Acceptance differences are counted and shown, not failed. The inputs of a folder given with
// --report (a corpus that this run's fuzzing grew) are compared too, but their unlisted
// differences are shown and written to the --report file, not failed: what a fuzzer finds in a
// given run is not the same in the next, and a check must fail where the parser changed.
//   node url_differential.mjs <url_serialise binary> [--generate N]
//        [--report <folder> <differences file>] <corpus folder>...
import { spawnSync } from "node:child_process";
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

// Differences with a known cause, each a rewrite of both serialisations that takes the
// difference away; a pair that the rewrites make equal differs for the reasons applied.
const SPECIAL = new Set(["http:", "https:", "ws:", "wss:", "ftp:", "file:"]);
const splitHref = (href) => {
  const end = href.search(/[?#]|$/);
  return [href.slice(0, end), href.slice(end)];
};
const REASONS = [
  {
    // The URL Standard's path percent-encode set holds "^" since 2024; Node.js 20's parser
    // predates that and leaves it as it stands.
    name: "caretInPath",
    rewrite: (href) => {
      const [head, tail] = splitHref(href);
      return head.replaceAll("%5E", "^") + tail;
    },
  },
  {
    // A non-special URL with a host whose path ends in a ".." segment before "?", "#" or the end:
    // the standard appends an empty segment (path "/"); Node.js 20 leaves the path empty.
    name: "dotDotEndsNonSpecialPath",
    rewrite: (href, input, base) => {
      const url = new URL(href);
      const dotDot = /\.\.|\.%2e|%2e\.|%2e%2e/i.test((base ?? "") + input);
      if (!dotDot || SPECIAL.has(url.protocol) || !href.includes("//") || url.pathname !== "/")
        return href;
      const [head, tail] = splitHref(href);
      return head.replace(/\/$/, "") + tail;
    },
  },
  {
    // A path with a segment that begins with "." and holds ":" (".:", say), later ending in a "."
    // segment: the standard drops that "." and leaves an empty segment ("s:/a/.:/b/." is
    // "s:/a/.:/b/"); Node.js 20 keeps it ("s:/a/.:/b/.").
    name: "dotEndAfterDotColonSegment",
    rewrite: (href) => {
      const [head, tail] = splitHref(href);
      if (!/\/\.[^/]*:/.test(head) || !head.endsWith("/."))
        return href;
      return head.slice(0, -1) + tail;
    },
  },
  {
    // A space that ends an opaque path before "?" or "#": the standard writes it "%20" since
    // 2025, so that the path keeps it once the query or fragment is gone ("s:a ?b" is
    // "s:a%20?b"); Node.js 20 keeps the space.
    name: "spaceEndsOpaquePath",
    rewrite: (href) => {
      const [head, tail] = splitHref(href);
      const scheme = head.match(/^[a-z][a-z0-9+.-]*:/i);
      if (tail === "" || !scheme || SPECIAL.has(scheme[0].toLowerCase()) ||
          head.startsWith("/", scheme[0].length) || !head.endsWith("%20"))
        return href;
      return head.slice(0, -3) + " " + tail;
    },
  },
  {
    // A reference that is empty, or only the base's own scheme ("http:" against an http base),
    // takes the base's query, an empty one too ("?"); Node.js 20 drops an empty query there.
    name: "emptyQueryOfBase",
    rewrite: (href, input, base) => {
      if (base === undefined || !href.endsWith("?"))
        return href;
      const reference = input.replace(/[\t\n\r]/g, "").trim().toLowerCase();
      const scheme = base.replace(/[\t\n\r]/g, "").trim().match(/^([a-z][a-z0-9+.-]*):/i);
      if (reference !== "" && !(scheme && reference === scheme[1].toLowerCase() + ":"))
        return href;
      return href.slice(0, -1);
    },
  },
];

const [serialiser, ...rest] = process.argv.slice(2);
let generated = 20000;
const folders = [];
let reportFile;
for (let i = 0; i < rest.length; i++) {
  if (rest[i] === "--generate") {
    generated = Number(rest[++i]);
  } else if (rest[i] === "--report") {
    folders.push({ path: rest[++i], reportOnly: true });
    reportFile = rest[++i];
  } else {
    folders.push({ path: rest[i], reportOnly: false });
  }
}
const decoder = new TextDecoder("utf-8", { fatal: true });
const records = [];
const reportOnly = []; // for each record, whether it came from the --report folder
let skipped = 0;
for (const folder of folders) {
  let names = [];
  try {
    names = readdirSync(folder.path);
  } catch {
    continue;
  }
  for (const name of names) {
    const bytes = readFileSync(join(folder.path, name));
    let text;
    try {
      // A JS string cannot carry bytes that are not UTF-8; NUL separates the records.
      text = decoder.decode(bytes);
    } catch {
      skipped++;
      continue;
    }
    if (text.includes("\0") || text.startsWith("\uFEFF")) {
      skipped++;
      continue;
    }
    records.push(text);
    reportOnly.push(folder.reportOnly);
  }
}

// Pieces of addresses where parsers tend to differ.
const PIECES = {
  scheme: ["http:", "https:", "HTTP:", "file:", "ws:", "wss:", "ftp:", "sc:", "a+b-c.d:", "mailto:",
           "javascript:", "c:", "C:", ""],
  slashes: ["//", "/", "\\\\", "///", "", "\\/", "/\\"],
  userinfo: ["", "", "", "user@", "us er:pa ss@", "a:b@", "@", ":@", "%40@", "u@h@", "ü:ß@"],
  host: ["example.com", "EXAMPLE.COM", "localhost", "127.0.0.1", "0x7f.0.0.1", "0177.1", "4294967295",
         "4294967296", "1.2.3", "1.2.3.4.", "0x", "[::1]", "[1:2:3:4:5:6:7:8]", "[::ffff:1.2.3.4]",
         "[0::0:0]", "[::1.2.3]", "[1::2::3]", "xn--nxasmq6b", "bücher.de", "mañana.example", "a..b", "",
         "%41.com", "ex%00ample", "a b", "host.", "..", "[", "münchen.de", "δοκιμή.gr", "пример.рф",
         "例え.jp", "xn--mnchen-3ya.de", "EXAMPLE.com.", "a<b", "a%2Eb", "09.1", "1.0x10"],
  port: ["", "", ":", ":80", ":443", ":8080", ":65535", ":65536", ":0", ":00080", ":a", ":21"],
  path: ["", "/", "/a/b", "/./a/../b", "/%2e/%2E%2e/x", "/a b", "/ä", "\\x\\y", "/..", "/a/..", "/C:/x",
         "/c|/x", "//double", "/%zz", "/a;b", "/.%2e/", "/a/./", "/\u00A0", "/{}|^`"],
  query: ["", "", "?", "?a=b c", "?ä", "?'\"<>", "?%zz"],
  fragment: ["", "", "#", "#a b", "#ä", "#\"<>`", "#%0"],
  noise: ["", "", "", "", "\t", "\n", " ", "\r\n", "\u0000"],
  base: [undefined, undefined, undefined, "http://h/a/b?q#f", "file:///C:/dir/x", "sc:opaque", "sc://h/p",
         "about:blank", "http://[::1]:81/x/", "https://user:pw@example.com/d/e/"],
};
let seed = 20261216;
const random = (n) => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed % n;
};
const pick = (list) => list[random(list.length)];
for (let i = 0; i < generated; i++) {
  const base = pick(PIECES.base);
  const relative = base !== undefined && random(2) === 0;
  let input = relative ? "" : pick(PIECES.scheme) + pick(PIECES.slashes) + pick(PIECES.userinfo) +
                               pick(PIECES.host) + pick(PIECES.port);
  input += pick(PIECES.path) + pick(PIECES.query) + pick(PIECES.fragment);
  const at = random(input.length + 1);
  input = input.slice(0, at) + pick(PIECES.noise) + input.slice(at);
  if (input.includes("\0"))
    continue;
  records.push(base === undefined ? input.replace(/\n/g, "") : base + "\n" + input);
  reportOnly.push(false);
}

const run = spawnSync(serialiser, [], { input: records.join("\0"), maxBuffer: 1 << 30 });
if (run.status !== 0) {
  console.error(`${serialiser} failed: ${run.stderr}`);
  process.exit(1);
}
const answers = run.stdout.toString("utf-8").split("\n");

const counts = { same: 0, bothRefuse: 0, onlyOursRefuses: 0, onlyNodeRefuses: 0, listed: 0 };
const failures = [];
const reported = [];
const examples = { onlyOursRefuses: [], onlyNodeRefuses: [] };
records.forEach((record, index) => {
  const answer = answers[index];
  const lineBreak = record.indexOf("\n");
  const base = lineBreak < 0 ? undefined : record.slice(0, lineBreak);
  const input = lineBreak < 0 ? record : record.slice(lineBreak + 1);
  let node;
  try {
    node = (base === undefined ? new URL(input) : new URL(input, new URL(base))).href;
  } catch {
    node = undefined;
  }
  const ours = answer.startsWith("ok ") ? answer.slice(3) : undefined;
  if (ours === undefined && node === undefined) {
    counts.bothRefuse++;
  } else if (ours === undefined) {
    counts.onlyOursRefuses++;
    examples.onlyOursRefuses.push({ base, input, ours: answer });
  } else if (node === undefined) {
    counts.onlyNodeRefuses++;
    examples.onlyNodeRefuses.push({ base, input, ours });
  } else if (ours === node) {
    counts.same++;
  } else {
    let [a, b] = [ours, node];
    const applied = [];
    for (const reason of REASONS) {
      const [ra, rb] = [reason.rewrite(a, input, base), reason.rewrite(b, input, base)];
      if (ra !== a || rb !== b) {
        applied.push(reason.name);
        [a, b] = [ra, rb];
      }
    }
    if (a === b) {
      counts.listed++;
      for (const name of applied)
        counts[name] = (counts[name] || 0) + 1;
    } else {
      (reportOnly[index] ? reported : failures).push({ base, input, ours, node });
    }
  }
});

console.log(`   ${records.length} inputs (${skipped} skipped: not UTF-8, NUL or byte-order mark):`,
            JSON.stringify(counts));
for (const [kind, list] of Object.entries(examples))
  for (const example of list.slice(0, 3))
    console.log(`   ${kind}: ${JSON.stringify(example)}`);
for (const failure of failures.slice(0, 20))
  console.log(`   DIFFERENT: ${JSON.stringify(failure)}`);
if (reported.length > 0) {
  for (const difference of reported.slice(0, 20))
    console.log(`   DIFFERENT, found by this run's fuzzing: ${JSON.stringify(difference)}`);
  writeFileSync(reportFile, reported.map((difference) => JSON.stringify(difference) + "\n").join(""));
  console.log(`   ${reported.length} of this run's fuzzing inputs differ without a listed reason ` +
              `(not failed; listed in ${reportFile}: give each a reason or mend the parser, ` +
              `and add it to the seeds)`);
}
if (failures.length > 0) {
  console.error(`${failures.length} serialisations differ from Node.js's URL without a listed reason`);
  process.exit(1);
}
