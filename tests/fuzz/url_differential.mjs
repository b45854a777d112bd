// Compares our URL parser with Node.js's own URL on a corpus of the URL fuzz target: where both
// accept an input, the serialisations must be the same, or the difference must have a reason
// listed below. Acceptance differences are counted and shown, not failed.
//   node url_differential.mjs <url_serialise binary> <corpus folder>...
import { spawnSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

// Differences with a known cause: a name and a test of (input, base, ours, node).
const REASONS = [];

const [serialiser, ...folders] = process.argv.slice(2);
const decoder = new TextDecoder("utf-8", { fatal: true });
const records = [];
let skipped = 0;
for (const folder of folders) {
  let names = [];
  try {
    names = readdirSync(folder);
  } catch {
    continue;
  }
  for (const name of names) {
    const bytes = readFileSync(join(folder, name));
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
  }
}

const run = spawnSync(serialiser, [], { input: records.join("\0"), maxBuffer: 1 << 30 });
if (run.status !== 0) {
  console.error(`${serialiser} failed: ${run.stderr}`);
  process.exit(1);
}
const answers = run.stdout.toString("utf-8").split("\n");

const counts = { same: 0, bothRefuse: 0, onlyOursRefuses: 0, onlyNodeRefuses: 0, listed: 0 };
const failures = [];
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
    const reason = REASONS.find((r) => r.test(input, base, ours, node));
    if (reason) {
      counts.listed++;
      counts[reason.name] = (counts[reason.name] || 0) + 1;
    } else {
      failures.push({ base, input, ours, node });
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
if (failures.length > 0) {
  console.error(`${failures.length} serialisations differ from Node.js's URL without a listed reason`);
  process.exit(1);
}
