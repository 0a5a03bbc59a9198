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

// The design page's calculation:
//
//   designAnswer(request) -> the answer of `rectcalc design --jsonl` to the
//     request, parsed: {figures: {...}, volt?, cap?, e12_cap?, e12_figures?}
//     or {error: "usage" | "input" | "design", message, field?}
//   designAnswerText(request) -> the same answer as its JSON line, "\n" included
//   designWaveform(request, points) -> the CSV text that
//     `rectcalc design ... --waveform FILE --points points` writes, or the
//     answer object of the error when the design fails
//   designSamples(request, points) -> the same period as numbers, for
//     drawing: {time, load_voltage, diode_current, winding_current,
//     source_voltage: [three Float64Arrays]}, or the answer object of the error
//
// A request is an object with the --jsonl members ({kind: "bridge", volt: 12,
// cap: "2200u", res: 47}), values as numbers or texts, or its JSON line.
function korvanDesignCall(request, call) {
  const line = typeof request === 'string' ? request : JSON.stringify(request);
  const bytes = korvanEncoder.encode(line);
  const base = _malloc(bytes.length + 1);
  try {
    HEAPU8.set(bytes, base);
    const data = call(base, bytes.length);
    return korvanDecoder.decode(HEAPU8.subarray(data, data + _korvan_answer_size()));
  } finally {
    _free(base);
  }
}

Module['designAnswerText'] = function (request) {
  return korvanDesignCall(request, _korvan_design_answer);
};

Module['designAnswer'] = function (request) {
  return JSON.parse(korvanDesignCall(request, _korvan_design_answer));
};

Module['designWaveform'] = function (request, points) {
  const text = korvanDesignCall(request, (base, size) =>
    _korvan_design_waveform(base, size, points ?? 1000));
  return text.startsWith('{') ? JSON.parse(text) : text;
};

Module['designSamples'] = function (request, points) {
  const count = points ?? 1000;
  const line = typeof request === 'string' ? request : JSON.stringify(request);
  const bytes = korvanEncoder.encode(line);
  const base = _malloc(bytes.length + 1);
  let data;
  try {
    HEAPU8.set(bytes, base);
    data = _korvan_design_samples(base, bytes.length, count);
  } finally {
    _free(base);
  }
  // A failing design: its answer, as designAnswer gives it.
  if (!data) return Module['designAnswer'](line);
  const all = HEAPF64.subarray(data / 8, data / 8 + count * 7);
  const column = (c) => Float64Array.from({ length: count }, (_, i) => all[i * 7 + c]);
  return {
    time: column(0),
    load_voltage: column(1),
    diode_current: column(2),
    winding_current: column(3),
    source_voltage: [column(4), column(5), column(6)],
  };
};
