// Prepended to korvan.mjs, outside the module factory. Under Node.js the
// factory's loader needs require and __dirname, which an ES module lacks,
// and the wasm file is read from beside this module rather than fetched.
// In a browser all three stay undefined and the file is fetched as usual.
const korvanOnNode =
  typeof process == 'object' && typeof process.versions == 'object' &&
  typeof process.versions.node == 'string';
var require = korvanOnNode ? (await import('module')).createRequire(import.meta.url) : undefined;
var __dirname = korvanOnNode
  ? require('path').dirname(require('url').fileURLToPath(import.meta.url))
  : undefined;
const korvanNodeWasm = korvanOnNode
  ? require('fs').readFileSync(new URL('korvan.wasm', import.meta.url))
  : undefined;
