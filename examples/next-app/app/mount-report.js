"use client";

import { useEffect, useState } from "react";

// Native commands that this page tries once it runs in the launcher's window; the launcher grants
// none of them, so each call is expected to be refused.
const BRIDGE_PROBES = [
  ["plugin:window|set_title", { label: "main", value: "Varnek" }],
  ["plugin:app|version", {}],
  ["plugin:shell|open", { path: "http://localhost:3000" }],
  ["plugin:dialog|message", { message: "Varnek" }],
  ["plugin:fs|read_text_file", { path: "/etc/hostname" }],
  ["plugin:http|fetch", { clientConfig: { method: "GET", url: "http://localhost:3000" } }],
];

const PROBE_TIMEOUT_MS = 5000;

function errorText(error) {
  return typeof error === "string" ? error : String(error?.message ?? error);
}

async function probe(bridge, [command, args]) {
  let timer;
  const timeout = new Promise((resolve) => {
    timer = setTimeout(() => resolve({ command, outcome: "timeout" }), PROBE_TIMEOUT_MS);
  });
  const call = Promise.resolve()
    .then(() => bridge.invoke(command, args))
    .then(
      () => ({ command, outcome: "allowed" }),
      (error) => ({ command, outcome: "refused", message: errorText(error) }),
    );
  try {
    return await Promise.race([call, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

async function probeBridge() {
  const bridge = window.__UMBRAL_INTERNALS__;
  if (typeof bridge?.invoke !== "function") {
    return null;
  }
  return Promise.all(BRIDGE_PROBES.map((entry) => probe(bridge, entry)));
}

// Tells the server, once, that this page was hydrated in a browser.
export default function MountReport() {
  const [state, setState] = useState({ phase: "hydrating", bridge: null });

  useEffect(() => {
    let cancelled = false;
    (async () => {
      const bridge = await probeBridge();
      const report = {
        hydrated: true,
        heading: document.querySelector("h1")?.textContent ?? null,
        userAgent: navigator.userAgent,
        bridge,
      };
      let phase = "reported";
      try {
        const response = await fetch("/api/report", {
          method: "POST",
          headers: { "content-type": "application/json" },
          body: JSON.stringify(report),
        });
        if (!response.ok) {
          phase = "report-failed";
        }
      } catch {
        phase = "report-failed";
      }
      if (!cancelled) {
        setState({ phase, bridge });
      }
    })();
    return () => {
      cancelled = true;
    };
  }, []);

  return (
    <section>
      <p className="status" data-phase={state.phase}>
        {state.phase === "hydrating" ? "Cargando…" : "Página hidratada en el navegador."}
      </p>
      {state.bridge && (
        <ul className="bridge">
          {state.bridge.map(({ command, outcome, message }) => (
            <li key={command}>
              {command}: {message ?? outcome}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
