// Inside the module factory, before the wasm is loaded (see module_node.js).
if (korvanNodeWasm && !Module['wasmBinary']) {
  Module['wasmBinary'] = korvanNodeWasm;
}
