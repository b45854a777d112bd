// A small stand-in for the web application: one page, served where the launcher asks
// (PORT and HOSTNAME), with no dependency beyond Node.js itself.
const http = require("http");

const port = Number(process.env.PORT || 3000);
const host = process.env.HOSTNAME || "127.0.0.1";

const page = `<!doctype html>
<html lang="es">
<head><meta charset="utf-8"><title>Varnek</title>
<style>body{font-family:sans-serif;margin:4rem;background:#f4f1ea;color:#222}</style></head>
<body><h1>Hola desde Varnek</h1><p>Servido por Node.js ${process.version} en ${host}:${port}.</p></body>
</html>`;

http
  .createServer((request, response) => {
    response.writeHead(request.url === "/" ? 200 : 404, { "Content-Type": "text/html; charset=utf-8" });
    response.end(request.url === "/" ? page : "No encontrado");
  })
  .listen(port, host, () => console.log(`hello: listening on http://${host}:${port}`));
