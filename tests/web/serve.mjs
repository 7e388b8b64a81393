// Serves a folder on 127.0.0.1 with the headers the page's threads need
// (cross-origin isolation), compressed as a server would send it.
//   node serve.mjs FOLDER PORT
// Also importable: serve(folder, port) resolves to the running server.
import { createReadStream, promises as fs } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
};

export function serve(folder, port) {
  const root = path.resolve(folder);
  const server = http.createServer(async (request, response) => {
    const headers = {
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
      'Cross-Origin-Resource-Policy': 'same-origin',
      'Cache-Control': 'no-cache',
    };
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400, headers).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    // Only files inside the folder: a path that climbs out of it is not there.
    const file = path.resolve(root, '.' + path.posix.normalize(name));
    if (file !== root && !file.startsWith(root + path.sep)) {
      response.writeHead(404, headers).end();
      return;
    }
    let stat;
    try {
      stat = await fs.stat(file);
    } catch {
      stat = null;
    }
    if (!stat || !stat.isFile()) {
      response.writeHead(404, headers).end();
      return;
    }
    headers['Content-Type'] = kTypes[path.extname(file)] || 'application/octet-stream';
    const accepts = String(request.headers['accept-encoding'] || '');
    let body = createReadStream(file);
    if (/\bgzip\b/.test(accepts)) {
      headers['Content-Encoding'] = 'gzip';
      headers['Vary'] = 'Accept-Encoding';
      body = body.pipe(zlib.createGzip({ level: 9 }));
    } else {
      headers['Content-Length'] = stat.size;
    }
    response.writeHead(200, headers);
    if (request.method === 'HEAD') {
      body.destroy();
      response.end();
      return;
    }
    body.pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [folder, port] = process.argv.slice(2);
  if (!folder || !/^\d+$/.test(port || '')) {
    console.error('usage: node serve.mjs FOLDER PORT');
    process.exit(2);
  }
  const server = await serve(folder, Number(port));
  console.log(`Tidyrow: http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
}
