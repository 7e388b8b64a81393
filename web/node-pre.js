// Node has its own fetch, which this emscripten's loader takes for a browser's
// and asks for a file path as a web address: read the wasm from disk instead.
if (typeof process === 'object' && typeof fetch === 'function') globalThis.fetch = undefined;
