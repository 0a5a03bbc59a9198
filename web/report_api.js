// Inside the module factory: the module's buildReport.
//
//   buildReport(kind, drop, volt, res, separator)
//     -> {lines: [nine strings]} or {error: "<class>", message: "<text>"}
//
// The same answers as rectcalc --jsonl gives for
//   {"kind": kind, "drop": drop, "volt": volt, "res": res}
// under --decimal-separator separator. The texts are handled as their UTF-8
// bytes; the separator must be one ASCII character.
const korvanEncoder = new TextEncoder();
const korvanDecoder = new TextDecoder();

Module['buildReport'] = function (kind, drop, volt, res, separator) {
  const texts = [kind, drop, volt, res, separator];
  if (!texts.every((text) => typeof text == 'string')) {
    return {
      error: 'usage',
      message: 'expected the string members "kind", "drop", "volt" and "res"',
    };
  }
  const bytes = texts.map((text) => korvanEncoder.encode(text));
  const total = bytes.reduce((sum, b) => sum + b.length, 0);
  const base = _malloc(Math.max(total, 1));
  const args = [];
  let at = base;
  for (const b of bytes) {
    HEAPU8.set(b, at);
    args.push(at, b.length);
    at += b.length;
  }
  let status;
  try {
    status = _korvan_build_report(...args);
  } finally {
    _free(base);
  }
  const strings = [];
  const count = _korvan_answer_count();
  for (let i = 0; i < count; ++i) {
    const data = _korvan_answer_data(i);
    strings.push(korvanDecoder.decode(HEAPU8.subarray(data, data + _korvan_answer_size(i))));
  }
  return status === 0 ? { lines: strings } : { error: strings[0], message: strings[1] };
};
