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
  // Images are served as they are, so the image optimiser's sharp and its libvips (19 MiB) never
  // load: keep them out of the standalone output ("*" covers the server and every route).
  outputFileTracingExcludes: { "*": ["**/node_modules/sharp/**/*", "**/node_modules/@img/**/*"] },
};

export default nextConfig;
