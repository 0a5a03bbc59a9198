// Inside the module factory: the module's buildReport.
//
//   buildReport(kind, drop, volt, res, separator)
//     -> {lines: [nine strings], values: {load_voltage: 2.385, ...}}
//        or {error: "<class>", message: "<text>"}, with field: "drop", "volt"
//        or "res" added when the error is a text that is no number
//
// The answer of rectcalc --jsonl --decimal-separator <separator> to the
// request {"kind": kind, "drop": drop, "volt": volt, "res": res}, made by the
// same code. The texts are handled as their UTF-8 bytes; drop, volt and res
// may also be numbers, as in a request.
const korvanEncoder = new TextEncoder();
const korvanDecoder = new TextDecoder();

Module['buildReport'] = function (kind, drop, volt, res, separator) {
  const request = korvanEncoder.encode(JSON.stringify({ kind, drop, volt, res }));
  const separatorBytes = korvanEncoder.encode(String(separator));
  const base = _malloc(request.length + separatorBytes.length + 1);
  let answer;
  try {
    HEAPU8.set(request, base);
    HEAPU8.set(separatorBytes, base + request.length);
    const data = _korvan_answer(base, request.length, base + request.length, separatorBytes.length);
    answer = korvanDecoder.decode(HEAPU8.subarray(data, data + _korvan_answer_size()));
  } finally {
    _free(base);
  }
  return JSON.parse(answer);
};
