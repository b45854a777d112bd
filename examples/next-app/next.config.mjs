import { dirname } from "node:path";
import { fileURLToPath } from "node:url";

// Pin the tracing root to this folder so that server.js sits at the top of the standalone output,
// whatever lockfiles lie above it.
const root = dirname(fileURLToPath(import.meta.url));

/** @type {import('next').NextConfig} */
const nextConfig = {
  output: "standalone",
  outputFileTracingRoot: root,
  turbopack: { root },
  poweredByHeader: false,
  images: { unoptimized: true },
};

export default nextConfig;
