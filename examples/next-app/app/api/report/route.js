// Collects the reports that pages send once hydrated, so that tests and benchmarks can see them.
// Nothing is written to standard output: the launcher closes the server's pipes after its check.

export const dynamic = "force-dynamic";

const MAX_REPORTS = 100;
const MAX_BODY_BYTES = 16 * 1024;

const reports = [];
let lastSequence = 0;

function pick(body) {
  const bridge = Array.isArray(body.bridge)
    ? body.bridge.slice(0, 32).map((entry) => ({
        command: String(entry?.command ?? ""),
        outcome: String(entry?.outcome ?? ""),
        message: entry?.message === undefined ? undefined : String(entry.message),
      }))
    : null;
  return {
    hydrated: body.hydrated === true,
    heading: typeof body.heading === "string" ? body.heading : null,
    userAgent: typeof body.userAgent === "string" ? body.userAgent : null,
    bridge,
  };
}

export async function POST(request) {
  const text = await request.text();
  if (text.length > MAX_BODY_BYTES) {
    return Response.json({ error: "report too large" }, { status: 413 });
  }
  let body;
  try {
    body = JSON.parse(text);
  } catch {
    return Response.json({ error: "report is not JSON" }, { status: 400 });
  }
  if (body === null || typeof body !== "object") {
    return Response.json({ error: "report is not an object" }, { status: 400 });
  }
  lastSequence += 1;
  reports.push({ sequence: lastSequence, receivedAt: Date.now(), ...pick(body) });
  if (reports.length > MAX_REPORTS) {
    reports.shift();
  }
  return Response.json({ ok: true });
}

export function GET() {
  return Response.json({ reports });
}
