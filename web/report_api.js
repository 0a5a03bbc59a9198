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

// The design page's calculation and formatters. Each takes the decimal
// separator last (default "."), as `rectcalc design --decimal-separator`
// takes it: texts of the request may use it beside "."; numbers for people
// are written with it.
//
//   designAnswer(request, separator) -> the answer of `rectcalc design --jsonl`
//     to the request, parsed: {figures: {...}, volt?, cap?, e12_cap?,
//     e12_figures?} or {error: "usage" | "input" | "design", message, field?}
//   designAnswerText(request, separator) -> the same answer as its JSON line,
//     "\n" included
//   designTable(request, separator) -> the figures table of the answer, as
//     the page shows and copies it: {heads, rows: [{caption, cells}],
//     copied_heads, copied_rows}, each a text or a list of texts, the
//     numbers written as formatValue writes them (copied: formatPlain's,
//     with the separator); or the failing answer, as designAnswer gives it
//   designWaveform(request, points, separator) -> the CSV text that
//     `rectcalc design ... --waveform FILE --points points` writes ("." in its
//     numbers whatever the separator), or the answer object of the error when
//     the design fails
//   designSamples(request, points, separator) -> the same period as numbers,
//     for drawing: {time, load_voltage, diode_current, winding_current,
//     source_voltage: [three Float64Arrays]} (the windings a circuit lacks
//     all 0), or the answer object of the error
//   designStartUpSamples(request, periods, points, separator) -> the start-up
//     from switching on with the capacitor empty at the answer's surge_phase
//     (90 degrees where it is null), as `rectcalc design ...
//     --waveform-startup FILE --periods periods --points points` samples it:
//     the same members as designSamples, time from the switch-on over
//     `periods` periods (default 10), or the answer object of the error
//   readDesign(text) -> the design a design file's text holds, as the
//     design window reads one: {kind, texts: {member: text}, unknown:
//     [member]}, or {problem} in rectcalc's words
//   designSampleLayout() -> how the binding lays the samples out:
//     {stride: 7, columns: {time: 0, load_voltage: 1, ...}}
//   formatValue(value, unit, separator) -> the text `rectcalc design` prints
//     for a figure: "14.62 V", "343.8 mV", "36.91°", "0.8784" (design::
//     FormatValue); throws a RangeError for a separator the design refuses
//   formatPlain(value) -> the shortest text that reads back to the same
//     double, laid out as JavaScript prints numbers (design::FormatPlain)
//
// points defaults to 1000, the separator to ".". A request is an object with
// the --jsonl members ({kind: "bridge", volt: 12, cap: "2200u", res: 47}),
// values as numbers or texts, or its JSON line.

// Copies the texts into the module's memory, calls call(pointer, length, ...)
// with each, frees them, and returns what the call returned.
function korvanWithTexts(texts, call) {
  const all = texts.map((text) => korvanEncoder.encode(text));
  const size = all.reduce((sum, bytes) => sum + bytes.length, 0);
  const base = _malloc(size + 1);
  try {
    const args = [];
    let at = base;
    for (const bytes of all) {
      HEAPU8.set(bytes, at);
      args.push(at, bytes.length);
      at += bytes.length;
    }
    return call(...args);
  } finally {
    _free(base);
  }
}

// The text the last call handed back (or, where it returned null, the
// problem it left): the binding keeps one.
function korvanAnswerText() {
  const data = _korvan_answer_text();
  return korvanDecoder.decode(HEAPU8.subarray(data, data + _korvan_answer_size()));
}

function korvanRequestLine(request) {
  return typeof request === 'string' ? request : JSON.stringify(request);
}

Module['designAnswerText'] = function (request, separator) {
  return korvanWithTexts([korvanRequestLine(request), String(separator ?? '.')],
    (line, lineSize, sep, sepSize) => {
      _korvan_design_answer(line, lineSize, sep, sepSize);
      return korvanAnswerText();
    });
};

Module['designAnswer'] = function (request, separator) {
  return JSON.parse(Module['designAnswerText'](request, separator));
};

Module['designTable'] = function (request, separator) {
  return JSON.parse(korvanWithTexts([korvanRequestLine(request), String(separator ?? '.')],
    (line, lineSize, sep, sepSize) => {
      _korvan_design_table(line, lineSize, sep, sepSize);
      return korvanAnswerText();
    }));
};

Module['designWaveform'] = function (request, points, separator) {
  const text = korvanWithTexts([korvanRequestLine(request), String(separator ?? '.')],
    (line, lineSize, sep, sepSize) => {
      _korvan_design_waveform(line, lineSize, points ?? 1000, sep, sepSize);
      return korvanAnswerText();
    });
  return text.startsWith('{') ? JSON.parse(text) : text;
};

// The binding's layout of a sample, read once.
let korvanSampleLayout = null;

Module['designSampleLayout'] = function () {
  if (!korvanSampleLayout) {
    _korvan_sample_layout();
    korvanSampleLayout = JSON.parse(korvanAnswerText());
  }
  return korvanSampleLayout;
};

// The samples that sample(line, lineSize, count, sep, sepSize) hands over.
function korvanSamples(request, count, separator, sample) {
  const { stride, columns } = Module['designSampleLayout']();
  const data = korvanWithTexts([korvanRequestLine(request), String(separator ?? '.')],
    (line, lineSize, sep, sepSize) => sample(line, lineSize, count, sep, sepSize));
  // A failing design: its answer, as designAnswer gives it.
  if (!data) return JSON.parse(korvanAnswerText());
  const all = HEAPF64.subarray(data / 8, data / 8 + count * stride);
  const column = (name) => {
    const at = columns[name];
    return Float64Array.from({ length: count }, (_, i) => all[i * stride + at]);
  };
  return {
    time: column('time'),
    load_voltage: column('load_voltage'),
    diode_current: column('diode_current'),
    winding_current: column('winding_current'),
    source_voltage: [column('source_voltage_1'), column('source_voltage_2'),
      column('source_voltage_3')],
  };
}

Module['designSamples'] = function (request, points, separator) {
  return korvanSamples(request, points ?? 1000, separator, _korvan_design_samples);
};

Module['designStartUpSamples'] = function (request, periods, points, separator) {
  const periodCount = periods ?? 10;
  return korvanSamples(request, points ?? 1000, separator,
    (line, lineSize, count, sep, sepSize) =>
      _korvan_design_startup_samples(line, lineSize, count, periodCount, sep, sepSize));
};

Module['formatValue'] = function (value, unit, separator) {
  return korvanWithTexts([String(unit ?? ''), String(separator ?? '.')], (u, uSize, sep, sepSize) => {
    const data = _korvan_format_value(value, u, uSize, sep, sepSize);
    const text = korvanAnswerText();
    if (!data) throw new RangeError(text);
    return text;
  });
};

Module['readDesign'] = function (text) {
  return JSON.parse(korvanWithTexts([text], (data, size) => {
    _korvan_read_design(data, size);
    return korvanAnswerText();
  }));
};

Module['formatPlain'] = function (value) {
  _korvan_format_plain(value);
  return korvanAnswerText();
};
