// The WebAssembly module gives the same answers as the native rectcalc:
// every case of the calculation's test tables and of the rectcalc tests, and
// a seeded run of random cases, under both decimal separators, whole answers
// compared (lines, values, error classes and messages).
//
// usage: node same_answers_test.mjs KORVAN_MJS RECTCALC [RANDOM_CASES] [SEED]
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { isDeepStrictEqual } from 'node:util';

const [modulePath, rectcalc, randomArg, seedArg] = process.argv.slice(2);
if (!modulePath || !rectcalc) {
  console.error('usage: node same_answers_test.mjs KORVAN_MJS RECTCALC [RANDOM_CASES] [SEED]');
  process.exit(2);
}
const randomCount = Number(randomArg ?? 100000);
const seed = Number(seedArg ?? 20261214);
const testsDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');

const KINDS = ['half-wave', 'full-wave', 'bridge', 'three-phase-half-wave', 'three-phase-bridge'];
const KIND_OF_ENUM = {
  rkSinglePhaseHalfWave: 'half-wave',
  rkSinglePhaseFullWave: 'full-wave',
  rkSinglePhaseBridge: 'bridge',
  rkThreePhaseHalfWave: 'three-phase-half-wave',
  rkThreePhaseBridge: 'three-phase-bridge',
};

// ---- Cases from the existing test tables ------------------------------------

// A C++ or Python string literal's body, unescaped to a JavaScript string
// through its UTF-8 bytes (so "\xEF\xBC\x92" is the full-width digit).
function unescapeLiteral(body) {
  const bytes = [];
  const encoder = new TextEncoder();
  for (let i = 0; i < body.length; ++i) {
    const c = body[i];
    if (c !== '\\') {
      const code = body.codePointAt(i);
      if (code > 0xffff) ++i;
      bytes.push(...encoder.encode(String.fromCodePoint(code)));
      continue;
    }
    const next = body[++i];
    const simple = { n: 10, t: 9, r: 13, '0': 0, '\\': 92, '"': 34, "'": 39 };
    if (next === 'x') {
      bytes.push(parseInt(body.substr(i + 1, 2), 16));
      i += 2;
    } else if (next === 'u') {
      bytes.push(...encoder.encode(String.fromCharCode(parseInt(body.substr(i + 1, 4), 16))));
      i += 4;
    } else if (next in simple) {
      bytes.push(simple[next]);
    } else {
      bytes.push(92, next.charCodeAt(0));
    }
  }
  return new TextDecoder().decode(new Uint8Array(bytes));
}

const literal = '"((?:[^"\\\\\\n]|\\\\.)*)"';

function tableCases() {
  const sources = ['numeric_text_test.cpp', 'rectifier_test.cpp', 'arithmetic_test.cpp', 'rectcalc_test.py']
    .map((name) => readFileSync(join(testsDir, name), 'utf8'));
  const cases = [];
  // Whole reports of the tables: ReportCase{kind, drop, volt, res, ...} and
  // ErrorCase{...}, rectcalc's argument lists and JSON requests.
  const structRe = new RegExp(`(?:Report|Error)Case\\{\\s*(?:TRectifierKind::)?(rk\\w+),\\s*${literal},\\s*${literal},\\s*${literal}`, 'g');
  const argsRe = new RegExp(`\\[${literal}, ${literal}, ${literal}, ${literal}\\]`, 'g');
  const jsonRe = new RegExp(`\\{"kind": ${literal}, "drop": ${literal}, "volt": ${literal}, "res": ${literal}\\}`, 'g');
  const reportRe = new RegExp(`Report\\((?:TRectifierKind::)?(rk\\w+), ${literal}, ${literal}, ${literal}\\)`, 'g');
  for (const source of sources) {
    for (const m of source.matchAll(structRe)) cases.push([KIND_OF_ENUM[m[1]], ...m.slice(2, 5).map(unescapeLiteral)]);
    for (const m of source.matchAll(reportRe)) cases.push([KIND_OF_ENUM[m[1]], ...m.slice(2, 5).map(unescapeLiteral)]);
    for (const m of source.matchAll(argsRe)) cases.push(m.slice(1, 5).map(unescapeLiteral));
    for (const m of source.matchAll(jsonRe)) cases.push(m.slice(1, 5).map(unescapeLiteral));
  }
  const wholeReports = cases.length;
  // Every short string literal and every decimal literal of the number tables
  // as each of the three inputs, on every page.
  const texts = new Set();
  for (const source of sources) {
    for (const m of source.matchAll(new RegExp(literal, 'g'))) {
      if (m[1].length <= 40) texts.add(unescapeLiteral(m[1]));
    }
    for (const m of source.matchAll(/(?:Accept|Format)Case\{(-?[0-9][0-9.]*(?:e[-+]?[0-9]+)?)L?\b/gi)) {
      texts.add(m[1]);
    }
  }
  // The long texts of the parser tests.
  const nines = '9'.repeat(5000);
  for (const text of [
    nines, '0.' + nines, nines + 'e-499', '0'.repeat(100000) + '7', '1'.repeat(100000),
    '9'.repeat(3 << 20), '0.' + '0'.repeat(4700) + '1e-499', '-0.' + '0'.repeat(4700) + '1e-499',
    '1234567890123456789012345', '7e-40', '1e-499', '0\u00007',
  ]) texts.add(text);
  const defaults = { 'half-wave': ['0.7', '6', '8'], 'three-phase-half-wave': ['0.7', '220', '100'] };
  for (const kind of KINDS) {
    const base = defaults[kind] ?? defaults[kind.startsWith('three') ? 'three-phase-half-wave' : 'half-wave'];
    for (const text of texts) {
      for (let position = 0; position < 3; ++position) {
        const inputs = [...base];
        inputs[position] = text;
        cases.push([kind, ...inputs]);
      }
    }
  }
  // Unknown kinds, members that are no texts, and numbers as inputs answer as
  // rectcalc does.
  cases.push(['triangle', '0.7', '6', '8'], ['', '0.7', '6', '8'], ['Half-Wave', '0.7', '6', '8'],
    [5, '0.7', '6', '8'], ['bridge', '0.7', '6', null], ['bridge', undefined, '6', '8'],
    ['bridge', ['0.7'], '6', '8'], ['bridge', 0.7, 6, 8], ['half-wave', 0.7, 220, 1e-7],
    ['three-phase-bridge', -0, 1e308, 2.5e-320], ['bridge', true, '6', '8']);
  return { cases, wholeReports, texts: texts.size };
}

// ---- Random cases -----------------------------------------------------------

// mulberry32: small, seeded, the same sequence on every machine.
function generator(seedValue) {
  let a = seedValue >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Texts that concentrate on the boundaries: the double and extended range
// ends, subnormals, 19/20-digit mantissas, the exponent reading limit, the
// notation switch, plus texts a user might type and texts that are rejected.
const BOUNDARY_TEXTS = [
  '0', '-0', '.', '-.', '1e', '1e-', '', ' ', 'abc', '1.2.3', '1,5', ' 5 ', '+-5', '\t5', '５',
  '1.7976931348623157e308', '1.7976931348623158e308', '1.797693134862315807e308', '1e308', '2.3e154',
  '2.2250738585072014e-308', '2.2250738585072011e-308', '4.9406564584124654e-324', '2.4703282292062328e-324',
  '2.4703282292062327e-324', '1e-320', '1e-400', '1e400', '1e4932', '1.18973149535723176502e4932', '1e4933',
  '3.36210314311209350626e-4932', '3.64519953188247460253e-4951', '1e-4951', '1e-5000',
  '18446744073709551615', '18446744073709551616', '9223372036854775807.5', '12345678901234567890123',
  '0.0001', '0.00009999999999999999', '999999999999999.5', '1e15', '1e499', '1e500', '1e0000000005',
  '0.1', '0.2', '0.3', '1e-5', '100000000000000.5',
];

function randomText(rand, separator) {
  const pick = (list) => list[Math.floor(rand() * list.length)];
  const style = rand();
  let text;
  if (style < 0.15) {
    text = pick(BOUNDARY_TEXTS);
  } else {
    const length = 1 + Math.floor(rand() * 24);
    let digits = '';
    for (let i = 0; i < length; ++i) digits += String(Math.floor(rand() * 10));
    if (rand() < 0.3) digits = digits.replace(/^[0-9]/, '9').replace(/[0-9]$/, '9');
    const point = Math.floor(rand() * (length + 1));
    text = rand() < 0.8 ? digits.slice(0, point) + '.' + digits.slice(point) : digits;
    if (rand() < 0.25) text = (rand() < 0.8 ? '-' : '+') + text;
    if (style < 0.55) {
      const e = Math.floor(rand() * 720) - 360;
      text += (rand() < 0.5 ? 'e' : 'E') + (e >= 0 && rand() < 0.3 ? '+' : '') + e;
    } else if (style < 0.6) {
      text += 'e' + (Math.floor(rand() * 10000) - 5000);
    }
    if (rand() < 0.03) text = ' ' + text + ' ';
  }
  // The texts are written with "."; most follow the separator in use.
  return separator !== '.' && rand() < 0.9 ? text.replaceAll('.', separator) : text;
}

function randomCases(count, separator, seedValue) {
  const rand = generator(seedValue);
  const cases = [];
  for (let i = 0; i < count; ++i) {
    const kind = KINDS[Math.floor(rand() * KINDS.length)];
    const inputs = [randomText(rand, separator), randomText(rand, separator), randomText(rand, separator)];
    // Now and then a member as a JSON number, where the text is one.
    const at = Math.floor(rand() * 40);
    if (at < 3 && /^-?[0-9]+(\.[0-9]+)?(e[-+]?[0-9]+)?$/i.test(inputs[at])) inputs[at] = Number(inputs[at]);
    cases.push([kind, ...inputs]);
  }
  return cases;
}

// ---- Comparison -------------------------------------------------------------

function nativeAnswers(cases, separator) {
  const input = cases
    .map(([kind, drop, volt, res]) => JSON.stringify({ kind, drop, volt, res }))
    .join('\n') + '\n';
  const result = spawnSync(rectcalc, ['--decimal-separator', separator, '--jsonl'], {
    input,
    maxBuffer: 1 << 30,
    env: { ...process.env, LC_ALL: 'C' },
  });
  if (result.status !== 0) {
    throw new Error(`rectcalc exited with ${result.status}: ${result.stderr}`);
  }
  const lines = result.stdout.toString('utf8').split('\n');
  lines.pop();
  if (lines.length !== cases.length) {
    throw new Error(`rectcalc gave ${lines.length} answers for ${cases.length} requests`);
  }
  return lines.map((line) => JSON.parse(line));
}

const korvan = await (await import(pathToFileURL(resolve(modulePath)).href)).default();

let failures = 0;
function compare(name, cases, separator) {
  const expected = nativeAnswers(cases, separator);
  let mismatches = 0;
  cases.forEach((c, i) => {
    const answer = korvan.buildReport(...c, separator);
    if (!isDeepStrictEqual(answer, expected[i])) {
      if (++mismatches <= 5) {
        const shown = c.map((text) => (typeof text == 'string' && text.length > 60 ? text.slice(0, 60) + '…' : text));
        console.error(`MISMATCH ${name} sep=${JSON.stringify(separator)} ${JSON.stringify(shown)}\n` +
          `  wasm:   ${JSON.stringify(answer).slice(0, 400)}\n  native: ${JSON.stringify(expected[i]).slice(0, 400)}`);
      }
    }
  });
  failures += mismatches;
  const kinds = {};
  for (const answer of expected) {
    const key = answer.lines ? 'reports' : answer.error;
    kinds[key] = (kinds[key] ?? 0) + 1;
  }
  console.log(`${mismatches === 0 ? 'ok  ' : 'FAIL'} ${name}, separator ${JSON.stringify(separator)}: ` +
    `${cases.length} cases, ${mismatches} differ ${JSON.stringify(kinds)}`);
}

const table = tableCases();
// A guard on the extraction itself, so that a change in the test sources'
// layout cannot quietly empty this comparison.
if (table.wholeReports < 30 || table.texts < 80) {
  console.error(`found only ${table.wholeReports} table reports and ${table.texts} texts in the test sources`);
  process.exit(1);
}
console.log(`${table.wholeReports} whole reports and ${table.texts} texts from the test tables`);
// Under "," the same texts again, written with "," for ".".
const withComma = table.cases.map(([kind, ...texts]) =>
  [kind, ...texts.map((t) => (typeof t == 'string' ? t.replaceAll('.', ',') : t))]);
for (const separator of ['.', ',']) {
  compare('test-table cases', table.cases, separator);
  if (separator === ',') compare('test-table cases written with ","', withComma, separator);
  compare(`random cases (seed ${seed})`, randomCases(randomCount, separator, seed + (separator === '.' ? 0 : 1)), separator);
}

// A separator that rectcalc refuses is a usage answer, in rectcalc's words.
for (const separator of ['', '5', 'e', 'E', '+', '-', ' ', '\t', '٫', '.,']) {
  const result = spawnSync(rectcalc, ['--decimal-separator', separator, '--jsonl'], { input: '' });
  const problem = result.stderr.toString('utf8').split('\n')[0].replace(/^rectcalc: /, '');
  const answer = korvan.buildReport('bridge', '0.7', '6', '8', separator);
  if (result.status !== 2 || !isDeepStrictEqual(answer, { error: 'usage', message: problem })) {
    console.error(`FAIL separator ${JSON.stringify(separator)}: ${JSON.stringify(answer)}, rectcalc: ${problem}`);
    ++failures;
  }
}
process.exit(failures === 0 ? 0 : 1);
