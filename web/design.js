// The design page: reads the inputs, asks the calculation module for the
// design (the answer of `rectcalc design --jsonl` for the same request),
// shows its figures and one period of its waveform, and keeps the design in
// the address's fragment. Every number comes from the module; this file only
// formats and draws it.
import createKorvan from './korvan.mjs';

const korvanReady = createKorvan();
let korvan = null;

// The inputs by their --jsonl key. Optional ones left empty take the
// defaults of `rectcalc design` (their placeholders show them).
const kFields = [
  { key: 'volt', id: 'DesignVolt', label: '次边电压', unit: 'V' },
  { key: 'target_voltage', id: 'DesignTargetVoltage', label: '目标负载电压', unit: 'V' },
  { key: 'freq', id: 'DesignFreq', label: '频率', unit: 'Hz', optional: true },
  { key: 'drop', id: 'DesignDrop', label: '二极管压降', unit: 'V', optional: true },
  { key: 'diode_resistance', id: 'DesignDiodeResistance', label: '二极管动态电阻', unit: 'Ω', optional: true },
  { key: 'winding_resistance', id: 'DesignWindingResistance', label: '绕组电阻', unit: 'Ω', optional: true },
  { key: 'cap', id: 'DesignCap', label: '电容', unit: 'F' },
  { key: 'ripple', id: 'DesignRipple', label: '纹波目标', unit: 'V' },
  { key: 'res', id: 'DesignRes', label: '负载电阻', unit: 'Ω' },
];
const kFieldByKey = Object.fromEntries(kFields.map((field) => [field.key, field]));

// The figures in the order of `rectcalc design`, with their captions and units.
export const kFigures = [
  ['load_voltage_average', '负载电压平均值', 'V'],
  ['load_voltage_max', '负载电压最大值', 'V'],
  ['load_voltage_min', '负载电压最小值', 'V'],
  ['ripple_peak_to_peak', '纹波峰峰值', 'V'],
  ['ripple_rms', '纹波有效值', 'V'],
  ['ripple_factor', '纹波系数', ''],
  ['load_current_average', '负载电流平均值', 'A'],
  ['load_power', '负载功率', 'W'],
  ['diode_current_average', '二极管电流平均值', 'A'],
  ['diode_current_rms', '二极管电流有效值', 'A'],
  ['diode_current_peak', '二极管电流峰值', 'A'],
  ['diode_conduction_angle', '二极管导通角', '°'],
  ['diode_reverse_voltage_peak', '二极管反向峰值电压', 'V'],
  ['winding_current_rms', '绕组电流有效值', 'A'],
  ['winding_current_peak', '绕组电流峰值', 'A'],
  ['transformer_rating', '变压器容量', 'VA'],
  ['source_power', '电源功率', 'W'],
  ['power_factor', '功率因数', ''],
  ['efficiency', '效率', ''],
];

const $ = (id) => document.getElementById(id);
const kindSelect = $('DesignKind');

// ---- Numbers for people -----------------------------------------------------

const kPrefixes = { '-12': 'p', '-9': 'n', '-6': 'µ', '-3': 'm', 0: '', 3: 'k', 6: 'M', 9: 'G' };

// Four significant digits, trailing zeros dropped, with the SI prefix that
// puts the mantissa in [1, 1000), a space and the unit: "2.2 mF", "14.62 V".
// Ratios and the angle as plain numbers.
export function formatValue(value, unit) {
  if (value === null || !Number.isFinite(value)) return '—';
  const plain = (x) => String(Number(x.toPrecision(4))).replace('e+', 'e');
  if (unit === '' || unit === '°') return plain(value) + unit;
  if (value === 0) return '0 ' + unit;
  const [, exponentText] = Math.abs(value).toExponential(3).split('e');
  const exponent = Number(exponentText);
  if (exponent < -12 || exponent >= 12) return plain(value) + ' ' + unit;
  const step = Math.floor(exponent / 3) * 3;
  let mantissa = Number((value / 10 ** step).toPrecision(4));
  let prefixStep = step;
  if (Math.abs(mantissa) >= 1000 && step < 9) {
    prefixStep += 3;
    mantissa = Number((value / 10 ** prefixStep).toPrecision(4));
  }
  return String(mantissa) + ' ' + kPrefixes[prefixStep] + unit;
}

// ---- The request ------------------------------------------------------------

function choice(name) {
  return document.querySelector(`input[name="${name}"]:checked`).value;
}

// The request as the fields hold it: the kind, the chosen supply input and
// capacitor input, the optional inputs that are not empty; texts as typed.
export function currentRequest() {
  const supply = choice('supply');
  const storage = choice('storage');
  const request = { kind: kindSelect.value };
  for (const field of kFields) {
    if ((field.key === 'volt' || field.key === 'target_voltage') && field.key !== supply) continue;
    if ((field.key === 'cap' || field.key === 'ripple') && field.key !== storage) continue;
    const text = $(field.id).value;
    if (field.optional && text.trim() === '') continue;
    request[field.key] = text;
  }
  return request;
}

function fragmentOf(request) {
  return '#' + new URLSearchParams(Object.entries(request)).toString();
}

// Sets the fields from a fragment; false when it holds no design.
function restore(fragment) {
  const params = new URLSearchParams(fragment.replace(/^#/, ''));
  const kind = params.get('kind');
  if (!kind || ![...kindSelect.options].some((option) => option.value === kind)) return false;
  kindSelect.value = kind;
  $('DesignSupplyTarget').checked = params.has('target_voltage');
  $('DesignSupplyVolt').checked = !params.has('target_voltage');
  $('DesignStorageRipple').checked = params.has('ripple');
  $('DesignStorageCap').checked = !params.has('ripple');
  for (const field of kFields) {
    if (params.has(field.key)) {
      $(field.id).value = params.get(field.key);
    } else if (field.optional) {
      $(field.id).value = '';
    }
  }
  showChoices();
  return true;
}

// Only the chosen input of each choice is shown; the diagram follows the kind.
function showChoices() {
  const supply = choice('supply');
  const storage = choice('storage');
  for (const key of ['volt', 'target_voltage']) {
    document.querySelector(`.field[data-key="${key}"]`).hidden = key !== supply;
  }
  for (const key of ['cap', 'ripple']) {
    document.querySelector(`.field[data-key="${key}"]`).hidden = key !== storage;
  }
  const option = kindSelect.selectedOptions[0];
  const diagram = $('DesignDiagram');
  diagram.src = `diagrams/${option.value}.svg`;
  diagram.alt = '电路图：' + option.textContent;
}

// ---- Showing an answer --------------------------------------------------------

let shown = null; // {request, answer}: the design on the page
let worked = ''; // the last request worked out, as JSON, answered or not

function markField(key, message) {
  for (const field of kFields) {
    const input = $(field.id);
    const error = $(field.id + 'Error');
    if (field.key === key) {
      input.setAttribute('aria-invalid', 'true');
      input.setAttribute('aria-describedby', field.id + 'Error');
      error.textContent = message;
    } else if (input.hasAttribute('aria-invalid')) {
      input.removeAttribute('aria-invalid');
      input.removeAttribute('aria-describedby');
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

// The rows of the figures table: [caption, value, E12 value or undefined,
// the plain numbers behind them (for the copied table), unit].
function figureRows(answer) {
  const rows = [];
  const sized = answer.e12_figures !== undefined;
  if (answer.volt !== undefined) rows.push(['所需次边电压', answer.volt, undefined, 'V']);
  if (sized) rows.push(['电容（计算值 / E12）', answer.cap, answer.e12_cap, 'F']);
  for (const [key, caption, unit] of kFigures) {
    rows.push([caption, answer.figures[key], sized ? answer.e12_figures[key] : undefined, unit]);
  }
  return rows;
}

function showFigures(answer) {
  const sized = answer.e12_figures !== undefined;
  const head = $('DesignFiguresHead');
  head.replaceChildren();
  cell(head, 'th', '项目', 'col');
  cell(head, 'th', sized ? '计算电容' : '数值', 'col');
  if (sized) cell(head, 'th', 'E12 电容', 'col');
  const body = $('DesignFiguresBody');
  body.replaceChildren();
  for (const [caption, value, e12, unit] of figureRows(answer)) {
    const row = document.createElement('tr');
    cell(row, 'th', caption, 'row');
    cell(row, 'td', formatValue(value, unit));
    if (sized) cell(row, 'td', formatValue(e12, unit));
    body.append(row);
  }
}

// Inputs and figures as tab-separated lines, for a spreadsheet: caption,
// value, unit (and the E12 design's value); inputs as typed, figures as the
// shortest decimal text of their double.
export function tableText() {
  if (!shown) return '';
  const { request, answer } = shown;
  const sized = answer.e12_figures !== undefined;
  const lines = [['项目', '数值', '单位'].concat(sized ? ['E12'] : [])];
  lines.push(['电路', kindSelect.selectedOptions[0].textContent, '']);
  for (const field of kFields) {
    if (field.key in request) lines.push([field.label, request[field.key], field.unit]);
  }
  for (const [caption, value, e12, unit] of figureRows(answer)) {
    const line = [caption, value === null ? '' : String(value), unit];
    if (sized) line.push(e12 === undefined ? '' : String(e12));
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
function drawPlot(wave, answer) {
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
    text(String(t), { x: px, y: top + plotHeight + 16, class: 'tick', 'text-anchor': 'middle' });
  }
  for (const v of vTicks) {
    const py = yv(v).toFixed(2);
    svg('line', { x1: left, x2: left + plotWidth, y1: py, y2: py, class: 'grid' }, root);
    text(String(v), { x: left - 6, y: Number(py) + 4, class: 'tick', 'text-anchor': 'end' });
  }
  for (const i of iTicks) {
    text(String(i), { x: left + plotWidth + 6, y: yi(i) + 4, class: 'tick current', 'text-anchor': 'start' });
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
  $('DesignPlotCaption').textContent =
    `一个周期（${formatValue(period, 's')}）的稳态波形：负载电压 ${formatValue(answer.figures.load_voltage_min, 'V')}` +
    ` 至 ${formatValue(answer.figures.load_voltage_max, 'V')}；二极管电流 ${formatValue(iLow, 'A')}` +
    ` 至 ${formatValue(iHigh, 'A')}；电源电压 ${formatValue(sLow, 'V')} 至 ${formatValue(sHigh, 'V')}。`;
}

// ---- Recalculation ----------------------------------------------------------------

// Enough for a smooth trace at any width the plot is drawn at.
const kPlotPoints = 600;

// Works out the design of the fields. A rejected input is marked at its
// field and the figures shown stay as they were.
export function recalculate() {
  if (!korvan) return;
  const request = currentRequest();
  worked = JSON.stringify(request);
  const answer = korvan.designAnswer(request);
  if (answer.error) {
    if (answer.field && kFieldByKey[answer.field] && answer.field in request) {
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
  shown = { request, answer };
  showFigures(answer);
  drawPlot(korvan.designSamples(request, kPlotPoints), answer);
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

$('DesignForm').addEventListener('input', () => {
  showChoices();
  scheduleRecalculation();
});
$('DesignForm').addEventListener('change', () => {
  showChoices();
  scheduleRecalculation();
});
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
  const csv = korvan.designWaveform(shown.request, 1000);
  const url = URL.createObjectURL(new Blob([csv], { type: 'text/csv' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = `waveform-${shown.request.kind}.csv`;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
});

// For tests and measurements: the functions behind the buttons.
// settled(): the fields' design has been worked out and shown.
window.korvanDesign = {
  tableText,
  currentRequest,
  recalculate,
  settled: () => frame === 0 && korvan !== null && worked === JSON.stringify(currentRequest()),
};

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
