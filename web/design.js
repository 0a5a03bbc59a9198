// The design page: reads the inputs, asks the calculation module for the
// design (the answer of `rectcalc design --jsonl` for the same request),
// shows its figures and one period of its waveform, and keeps the design in
// the address's fragment. Every number comes from the module, and is written
// by the module's formatters; this file moves texts and draws.
//
// The form (design.html) and the tables below are written from the design
// form's description (pages/design_form.h): the circuits, every input with its
// ids, captions, unit, default text and choice, the figures and the columns.
// Numbers are read and written with the browser's decimal separator, as on
// the report page; the address keeps "." whatever the language, and so does a
// design file (the desktop design window's: the request of `rectcalc design
// --jsonl` on one line).
import createKorvan from './korvan.mjs';
import {
  kChoices, kCircuits, kColumns, kFigures, kInputs, kSizedRows, kTexts,
} from './design_form.mjs';
import { decimalSeparator, defaultText, showDefaultTexts } from './locale.js';

const korvanReady = createKorvan();
let korvan = null;

const kInputByKey = Object.fromEntries(kInputs.map((input) => [input.key, input]));
const kCircuitByKind = Object.fromEntries(kCircuits.map((circuit) => [circuit.kind, circuit]));

const $ = (id) => document.getElementById(id);
const kindSelect = $('DesignKind');

// ---- Numbers for people -----------------------------------------------------

// A figure as `rectcalc design` prints it, with the page's separator: "2.2 mF",
// "14.62 V", "36.91°", "0.8784". A figure that is no number (none in the
// answer) as a dash.
export function formatValue(value, unit, separator = decimalSeparator()) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '—';
  return korvan.formatValue(value, unit, separator);
}

// The shortest text that reads back to the same double, with the separator.
function plainText(value, separator) {
  return korvan.formatPlain(value).replace('.', separator);
}

// ---- The request ------------------------------------------------------------

function fieldOf(key) {
  return document.querySelector(`.field[data-key="${key}"]`);
}

// The input chosen of each choice, by its request member.
function chosenKey(choice) {
  return document.querySelector(`input[name="${choice.name}"]:checked`).value;
}

// The request as the fields hold it: the kind, the chosen input of each
// choice, the optional inputs that are not empty; texts as typed.
export function currentRequest() {
  const request = { kind: kindSelect.value };
  const chosen = Object.fromEntries(kChoices.map((choice) => [choice.name, chosenKey(choice)]));
  for (const input of kInputs) {
    if (input.choice && chosen[input.choice] !== input.key) continue;
    const text = $(input.id).value;
    if (input.empty !== '' && text.trim() === '') continue;
    request[input.key] = text;
  }
  return request;
}

// The address keeps "." for the decimal separator, so that a link reads the
// same in every language; the fields show the separator in force.
function addressText(text, separator) {
  return separator === '.' ? text : text.replaceAll(separator, '.');
}

function fragmentOf(request) {
  const separator = decimalSeparator();
  return '#' + new URLSearchParams(Object.entries(request).map(([key, text]) =>
    [key, key === 'kind' ? text : addressText(text, separator)])).toString();
}

// What of a link or a design file the page could not take, said at the top
// of the page; an empty text clears it.
function showNotice(text) {
  $('DesignLinkNotice').textContent = text;
}

// Sets the fields from a design: its circuit (a kind the page knows) and the
// texts of the inputs it gives (a Map by request member), with "." for the
// decimal separator. Of each choice, the first of its inputs given is chosen;
// an optional input not given is emptied (its default applies), any other
// keeps its text.
function applyDesign(kind, texts) {
  kindSelect.value = kind;
  for (const choice of kChoices) {
    const given = choice.inputs.find((key) => texts.has(key)) ?? choice.inputs[0];
    for (const key of choice.inputs) $(kInputByKey[key].option).checked = key === given;
  }
  const separator = decimalSeparator();
  for (const input of kInputs) {
    if (texts.has(input.key)) {
      $(input.id).value = defaultText(texts.get(input.key), separator);
    } else if (input.empty !== '') {
      $(input.id).value = '';
    }
  }
  showChoices();
}

// Sets the fields from a fragment; false when it holds no design (no kind,
// or one the page does not know). The members the page does not know, and a
// circuit it does not know, are named in the notice at the top.
function restore(fragment) {
  const params = new URLSearchParams(fragment.replace(/^#/, ''));
  const kind = params.get('kind');
  const known = kind !== null && Object.hasOwn(kCircuitByKind, kind);
  const unknown = [...new Set([...params.keys()])]
    .filter((name) => name !== 'kind' && !Object.hasOwn(kInputByKey, name));
  if (kind !== null && !known) unknown.unshift('kind=' + kind);
  showNotice(kind !== null && unknown.length ? '链接中的未知项: ' + unknown.join(', ') : '');
  if (!known) return false;
  applyDesign(kind, new Map(kInputs.filter((input) => params.has(input.key))
    .map((input) => [input.key, params.get(input.key)])));
  return true;
}

// A circuit chosen from the list that does not take the chosen input of a
// choice (the line voltage of a one-phase circuit) gets the choice's first.
function keepChoicesOfTheCircuit() {
  const circuit = kCircuitByKind[kindSelect.value];
  for (const choice of kChoices) {
    const input = kInputByKey[chosenKey(choice)];
    if (input.threePhaseOnly && !circuit.threePhase) {
      $(kInputByKey[choice.inputs[0]].option).checked = true;
    }
  }
}

// Only the chosen input of each choice is shown, and only the options the
// circuit takes (or the one a link chose, so that its message can be read);
// the diagram follows the circuit.
function showChoices() {
  const circuit = kCircuitByKind[kindSelect.value];
  for (const choice of kChoices) {
    const chosen = chosenKey(choice);
    for (const key of choice.inputs) {
      const input = kInputByKey[key];
      const option = $(input.option);
      option.closest('label').hidden = input.threePhaseOnly && !circuit.threePhase && !option.checked;
      fieldOf(key).hidden = key !== chosen;
    }
  }
  const diagram = $('DesignDiagram');
  if (diagram.getAttribute('src') !== circuit.diagram) {
    diagram.src = circuit.diagram;
    diagram.width = circuit.width;
    diagram.height = circuit.height;
  }
  diagram.alt = kTexts.diagram + '：' + circuit.caption;
}

// ---- Showing an answer --------------------------------------------------------

let shown = null; // {request, answer, separator}: the design on the page
let worked = ''; // the last request worked out, and its separator, as JSON

function markField(key, message) {
  for (const input of kInputs) {
    const edit = $(input.id);
    const error = $(input.id + 'Error');
    if (input.key === key) {
      edit.setAttribute('aria-invalid', 'true');
      edit.setAttribute('aria-describedby', input.id + 'Error');
      error.textContent = message;
    } else if (edit.hasAttribute('aria-invalid')) {
      edit.removeAttribute('aria-invalid');
      edit.removeAttribute('aria-describedby');
      error.textContent = '';
    }
  }
}

function cell(row, tag, text, scope) {
  const element = document.createElement(tag);
  element.textContent = text;
  if (scope) element.scope = scope;
  row.append(element);
}

function isSized(answer) {
  return answer.e12_figures !== undefined;
}

// The rows of the figures table: [caption, value, E12 value or undefined,
// unit]; first what a sized design found, then the figures.
function figureRows(answer) {
  const rows = [];
  const sized = isSized(answer);
  for (const row of kSizedRows) {
    if (answer[row.key] !== undefined) {
      rows.push([row.caption, answer[row.key], row.e12Key ? answer[row.e12Key] : undefined, row.unit]);
    }
  }
  for (const { key, caption, unit } of kFigures) {
    rows.push([caption, answer.figures[key], sized ? answer.e12_figures[key] : undefined, unit]);
  }
  return rows;
}

function showFigures(answer, separator) {
  const sized = isSized(answer);
  const head = $('DesignFiguresHead');
  head.replaceChildren();
  for (const caption of sized ? kColumns.sized : kColumns.given) cell(head, 'th', caption, 'col');
  const body = $('DesignFiguresBody');
  body.replaceChildren();
  for (const [caption, value, e12, unit] of figureRows(answer)) {
    const row = document.createElement('tr');
    cell(row, 'th', caption, 'row');
    cell(row, 'td', formatValue(value, unit, separator));
    if (sized) cell(row, 'td', formatValue(e12, unit, separator));
    body.append(row);
  }
}

// Inputs and figures as tab-separated lines, for a spreadsheet: caption,
// value, unit (and the E12 design's value); inputs as typed, figures as the
// shortest decimal text of their double, with the page's separator.
export function tableText() {
  if (!shown) return '';
  const { request, answer, separator } = shown;
  const sized = isSized(answer);
  const plain = (value) => (typeof value === 'number' ? plainText(value, separator) : '');
  const lines = [kColumns.copied.slice(0, sized ? 4 : 3)];
  lines.push([kTexts.circuit, kCircuitByKind[request.kind].caption, '']);
  for (const input of kInputs) {
    if (input.key in request) lines.push([input.name, request[input.key], input.unit]);
  }
  for (const [caption, value, e12, unit] of figureRows(answer)) {
    const line = [caption, plain(value), unit];
    if (sized) line.push(plain(e12));
    lines.push(line);
  }
  return lines.map((line) => line.join('\t')).join('\n') + '\n';
}

// ---- The plot -------------------------------------------------------------------

const SVG = 'http://www.w3.org/2000/svg';
const kPlot = { width: 640, height: 340, left: 58, right: 58, top: 16, bottom: 74 };

function svg(tag, attributes, parent) {
  const element = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
  if (parent) parent.append(element);
  return element;
}

// About five round steps (1, 2 or 5 times a power of ten) covering [low, high].
function ticks(low, high) {
  const span = high - low || Math.abs(high) || 1;
  const raw = span / 5;
  const power = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw);
  const first = Math.floor(low / step) * step;
  const last = Math.ceil(high / step) * step;
  const values = [];
  for (let v = first; v <= last + step / 2; v += step) values.push(Number(v.toPrecision(12)));
  return values;
}

// One period: load voltage and source voltage on the left axis (V), the
// current of diode 1 on the right (A), time in ms; dashed lines at the
// load voltage's maximum and minimum figures.
function drawPlot(wave, answer, separator) {
  const time = wave.time;
  const period = time[time.length - 1];
  const source = wave.source_voltage[0];
  const voltages = [...wave.load_voltage, ...source];
  const vTicks = ticks(Math.min(0, ...voltages), Math.max(...voltages));
  const currents = wave.diode_current;
  const iTicks = ticks(0, Math.max(...currents, 1e-12));
  const { width, height, left, right, top, bottom } = kPlot;
  const plotWidth = width - left - right;
  const plotHeight = height - top - bottom;
  const x = (t) => left + (t / period) * plotWidth;
  const yv = (v) => top + plotHeight * (1 - (v - vTicks[0]) / (vTicks.at(-1) - vTicks[0]));
  const yi = (i) => top + plotHeight * (1 - (i - iTicks[0]) / (iTicks.at(-1) - iTicks[0]));

  const root = svg('svg', {
    viewBox: `0 0 ${width} ${height}`, role: 'img', 'aria-labelledby': 'DesignPlotCaption',
    class: 'plot', id: 'DesignPlotSvg',
  });
  svg('rect', { x: left, y: top, width: plotWidth, height: plotHeight, class: 'frame' }, root);
  const text = (content, attributes) => {
    const element = svg('text', attributes, root);
    element.textContent = content;
    return element;
  };
  // Grid, ticks and their labels.
  const tTicks = ticks(0, period * 1000).filter((t) => t <= period * 1000 + 1e-9);
  for (const t of tTicks) {
    const px = x(t / 1000).toFixed(2);
    svg('line', { x1: px, x2: px, y1: top, y2: top + plotHeight, class: 'grid' }, root);
    text(plainText(t, separator), { x: px, y: top + plotHeight + 16, class: 'tick', 'text-anchor': 'middle' });
  }
  for (const v of vTicks) {
    const py = yv(v).toFixed(2);
    svg('line', { x1: left, x2: left + plotWidth, y1: py, y2: py, class: 'grid' }, root);
    text(plainText(v, separator), { x: left - 6, y: Number(py) + 4, class: 'tick', 'text-anchor': 'end' });
  }
  for (const i of iTicks) {
    text(plainText(i, separator), {
      x: left + plotWidth + 6, y: yi(i) + 4, class: 'tick current', 'text-anchor': 'start',
    });
  }
  text('时间 / ms', { x: left + plotWidth / 2, y: top + plotHeight + 34, class: 'axis', 'text-anchor': 'middle' });
  text('电压 / V', {
    x: 14, y: top + plotHeight / 2, class: 'axis', 'text-anchor': 'middle',
    transform: `rotate(-90 14 ${top + plotHeight / 2})`,
  });
  text('电流 / A', {
    x: width - 10, y: top + plotHeight / 2, class: 'axis current', 'text-anchor': 'middle',
    transform: `rotate(90 ${width - 10} ${top + plotHeight / 2})`,
  });

  const line = (values, y, name) => {
    let points = '';
    for (let k = 0; k < time.length; ++k) points += `${x(time[k]).toFixed(2)},${y(values[k]).toFixed(2)} `;
    svg('polyline', { points, class: 'trace ' + name, 'data-trace': name }, root);
  };
  line(source, yv, 'source');
  line(currents, yi, 'diode');
  line(wave.load_voltage, yv, 'load');
  for (const key of ['load_voltage_max', 'load_voltage_min']) {
    const py = yv(answer.figures[key]).toFixed(3);
    svg('line', {
      x1: left, x2: left + plotWidth, y1: py, y2: py, class: 'extreme', 'data-figure': key,
      'data-value': String(answer.figures[key]),
    }, root);
  }
  // The axis mapping, for readers of the drawing (and its tests).
  root.dataset.voltAxis = `${vTicks[0]} ${vTicks.at(-1)} ${top + plotHeight} ${top}`;

  // The legend below the axes.
  const legend = [['load', '负载电压 (V)'], ['source', '电源电压 (V)'], ['diode', '二极管电流 (A)']];
  legend.forEach(([name, caption], n) => {
    const lx = left + n * 180;
    const ly = height - 14;
    svg('line', { x1: lx, x2: lx + 24, y1: ly - 4, y2: ly - 4, class: 'trace ' + name }, root);
    text(caption, { x: lx + 30, y: ly, class: 'legend' });
  });
  $('DesignPlotArea').replaceChildren(root);

  // The same numbers in words.
  const range = (values) => [Math.min(...values), Math.max(...values)];
  const [sLow, sHigh] = range(source);
  // The peak current is the figure: the samples may fall either side of it.
  const [iLow] = range(currents);
  const iHigh = answer.figures.diode_current_peak;
  const f = (value, unit) => formatValue(value, unit, separator);
  $('DesignPlotCaption').textContent =
    `一个周期（${f(period, 's')}）的稳态波形：负载电压 ${f(answer.figures.load_voltage_min, 'V')}` +
    ` 至 ${f(answer.figures.load_voltage_max, 'V')}；二极管电流 ${f(iLow, 'A')}` +
    ` 至 ${f(iHigh, 'A')}；电源电压 ${f(sLow, 'V')} 至 ${f(sHigh, 'V')}。`;
}

// ---- Design files ------------------------------------------------------------------

// A design file is the one the desktop design window opens and saves: the
// request of `rectcalc design --jsonl` on one line and "\n", as the fields
// hold it (the request the page works out), texts as typed but for the
// decimal separator, written "." as in the address:
//   {"kind": "bridge", "volt": "12", "drop": "0.7", "cap": "2200u", "res": "47"}
// Opening one fills the fields as a link does; the window's rules decide
// what a file may hold.

const kMaxDesignFileSize = 1 << 20;
const kMaxUnknownMembers = 64;
const kMemberNames = ['kind', ...kInputs.map((input) => input.key)];
const kJsonEscapes = { '"': '\\"', '\\': '\\\\', '\n': '\\n', '\r': '\\r', '\t': '\\t' };

// A text as a JSON string, escaped as the window's writer (and rectcalc's)
// escapes it: quote, backslash, \n, \r, \t, the other controls as \u00XX.
function jsonString(text) {
  return '"' + text.replace(/["\\\u0000-\u001f]/g, (c) =>
    kJsonEscapes[c] ?? '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0')) + '"';
}

// "a, b and c"
function wordList(words) {
  return words.length < 2 ? words.join('') : words.slice(0, -1).join(', ') + ' and ' + words.at(-1);
}

// The text of the design file of the fields.
export function designFileText() {
  const separator = decimalSeparator();
  return '{' + Object.entries(currentRequest()).map(([key, text]) =>
    jsonString(key) + ': ' + jsonString(key === 'kind' ? text : addressText(text, separator)))
    .join(', ') + '}\n';
}

// The members of a JSON text that is one object, as rectcalc reads a
// request: strict JSON without lone surrogate escapes, each member once in
// the order first written, the last of a repeated member counting. A member's
// value is {type: 'string', text}, {type: 'number', text} (the number as
// written: "1e3" stays "1e3") or {type: 'other'}. A text that is no JSON
// object gives its problem, a string.
function jsonMembers(text) {
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    return 'not a valid JSON text';
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) {
    return 'expected a JSON object';
  }
  // A valid JSON text falls into strings, brackets and punctuation, and the
  // words between them (numbers, true, false, null).
  const tokens = text.match(/"(?:[^"\\]|\\.)*"|[{}[\]:,]|[^"{}[\]:,\s]+/g);
  const members = new Map();
  let depth = 0;
  for (let k = 0; k < tokens.length; ++k) {
    const token = tokens[k];
    if (token === '{' || token === '[') {
      ++depth;
    } else if (token === '}' || token === ']') {
      --depth;
    } else if (token[0] === '"') {
      const decoded = JSON.parse(token);
      if (/\p{Cs}/u.test(decoded)) return 'not a valid JSON text';
      if (depth === 1 && tokens[k + 1] === ':') {
        const given = tokens[k + 2];
        members.set(decoded, given[0] === '"' ? { type: 'string', text: JSON.parse(given) }
          : /^[-0-9]/.test(given) ? { type: 'number', text: given } : { type: 'other' });
      }
    }
  }
  return members;
}

// The design a file's text holds, {kind, texts, unknown}: the inputs'
// texts by member, and the names of the members the page does not know; or
// why it holds none, a string in rectcalc's words. As the window, the file
// must be one JSON object with a kind the page knows, each input a number or
// a text, and exactly one input of each choice that the circuit takes.
function readDesign(text) {
  const members = jsonMembers(text);
  if (typeof members === 'string') return members;
  const kind = members.get('kind');
  if (!kind) return 'kind: missing';
  if (kind.type !== 'string') return 'kind: expected a text';
  if (!Object.hasOwn(kCircuitByKind, kind.text)) {
    return `kind: '${kind.text}' is not a kind; the kinds are ` +
      wordList(kCircuits.map((circuit) => circuit.kind));
  }
  const texts = new Map();
  for (const input of kInputs) {
    const member = members.get(input.key);
    if (!member) continue;
    if (member.type === 'other') return input.key + ': expected a number or a text';
    texts.set(input.key, member.text);
  }
  for (const choice of kChoices) {
    const given = choice.inputs.filter((key) => texts.has(key));
    if (given.length === 0) return 'give one of ' + wordList(choice.inputs);
    if (given.length > 1) return 'give only one of ' + wordList(choice.inputs);
    if (kInputByKey[given[0]].threePhaseOnly && !kCircuitByKind[kind.text].threePhase) {
      return `${given[0]} is for the three-phase circuits; give ${choice.inputs[0]} for ${kind.text}`;
    }
  }
  const unknown = [...members.keys()].filter((name) => !kMemberNames.includes(name));
  return { kind: kind.text, texts, unknown: unknown.slice(0, kMaxUnknownMembers) };
}

// Opens a design file: fills the fields from it and names in the notice the
// members it has that the page does not know; a file that holds no design is
// refused in the notice and the fields stay as they are.
export async function openDesignFile(file) {
  const refuse = (problem) => showNotice(`无法打开设计文件 ${file.name}：${problem}`);
  if (file.size > kMaxDesignFileSize) return refuse('too large for a design file');
  let bytes;
  try {
    bytes = await file.arrayBuffer();
  } catch (error) {
    return refuse('cannot read it: ' + (error && error.message ? error.message : error));
  }
  let text;
  try {
    // UTF-8 alone, and no byte order mark: rectcalc's reader takes no other.
    text = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    return refuse('not a valid JSON text');
  }
  const design = readDesign(text);
  if (typeof design === 'string') return refuse(design);
  applyDesign(design.kind, design.texts);
  showNotice(design.unknown.length
    ? `设计文件 ${file.name} 中有未知项，未读取：${design.unknown.map((name) => `"${name}"`).join(', ')}` +
      `（可用的项：${kMemberNames.join(', ')}）`
    : '');
  scheduleRecalculation();
}

// Hands a text to the browser as a file to download.
function download(text, type, name) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// ---- Recalculation ----------------------------------------------------------------

// Enough for a smooth trace at any width the plot is drawn at.
const kPlotPoints = 600;

// Works out the design of the fields. A rejected input is marked at its
// field and the figures shown stay as they were.
export function recalculate() {
  if (!korvan) return;
  const separator = decimalSeparator();
  const request = currentRequest();
  worked = JSON.stringify([request, separator]);
  const answer = korvan.designAnswer(request, separator);
  if (answer.error) {
    if (answer.field && kInputByKey[answer.field] && answer.field in request) {
      markField(answer.field, answer.message);
      $('DesignStatus').textContent = '';
    } else {
      markField(null);
      $('DesignStatus').textContent = answer.message;
    }
    return;
  }
  markField(null);
  $('DesignStatus').textContent = '';
  shown = { request, answer, separator };
  showFigures(answer, separator);
  drawPlot(korvan.designSamples(request, kPlotPoints, separator), answer, separator);
  document.documentElement.dataset.designed = String(Number(document.documentElement.dataset.designed ?? 0) + 1);
}

// One calculation per frame, however fast the keys come; the address follows
// once the typing settles, as a new history entry.
let frame = 0;
let historyTimer = 0;

function scheduleRecalculation() {
  if (!frame) {
    frame = requestAnimationFrame(() => {
      frame = 0;
      recalculate();
    });
  }
  clearTimeout(historyTimer);
  historyTimer = setTimeout(() => {
    const fragment = fragmentOf(currentRequest());
    if (fragment !== location.hash) history.pushState(null, '', fragment);
  }, 400);
}

function edited(event) {
  if (event.target === kindSelect) keepChoicesOfTheCircuit();
  showChoices();
  scheduleRecalculation();
}

$('DesignForm').addEventListener('input', edited);
$('DesignForm').addEventListener('change', edited);
$('DesignForm').addEventListener('submit', (event) => event.preventDefault());

window.addEventListener('popstate', () => {
  if (restore(location.hash)) recalculate();
});

$('DesignCopy').addEventListener('click', async () => {
  const text = tableText();
  try {
    await navigator.clipboard.writeText(text);
    $('DesignStatus').textContent = '已复制表格。';
  } catch {
    $('DesignStatus').textContent = '无法写入剪贴板。';
  }
});

$('DesignDownload').addEventListener('click', () => {
  if (!shown) return;
  // The file of `rectcalc design --waveform`, at its default 1000 points.
  download(korvan.designWaveform(shown.request, 1000, shown.separator), 'text/csv',
    `waveform-${shown.request.kind}.csv`);
});

// The fields as they are, worked out or not, as the window saves them.
$('DesignSave').addEventListener('click', () => {
  download(designFileText(), 'application/json', 'design.json');
});

$('DesignOpen').addEventListener('click', () => $('DesignOpenFile').click());
$('DesignOpenFile').addEventListener('change', (event) => {
  const [file] = event.target.files;
  // Emptied, so that the same file chosen again opens again.
  event.target.value = '';
  if (file) openDesignFile(file);
});

// For tests and measurements: the functions behind the buttons.
// settled(): the fields' design has been worked out and shown.
window.korvanDesign = {
  tableText,
  currentRequest,
  designFileText,
  recalculate,
  settled: () => frame === 0 && korvan !== null &&
    worked === JSON.stringify([currentRequest(), decimalSeparator()]),
};

// The texts of the description with the separator in force, now and when the
// language changes (the design is then worked out again): default texts,
// the hints of the optional inputs, the note on value texts.
showDefaultTexts(kInputs.map((input) => [$(input.id), input.default]), 'value',
  scheduleRecalculation);
showDefaultTexts(kInputs.filter((input) => input.empty !== '')
  .map((input) => [$(input.id), input.empty]), 'placeholder');
showDefaultTexts([[$('DesignHint'), kTexts.hint]], 'textContent');

if (!restore(location.hash)) {
  history.replaceState(null, '', fragmentOf(currentRequest()));
}
showChoices();

if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js').catch((error) => {
    console.warn('The page will not work offline:', error);
  });
}

korvanReady.then(
  (module) => {
    korvan = module;
    recalculate();
    performance.mark('korvan-ready');
    document.documentElement.dataset.ready = 'true';
  },
  (error) => {
    $('DesignStatus').textContent = String(error && error.message ? error.message : error);
    document.documentElement.dataset.ready = 'failed';
  },
);
