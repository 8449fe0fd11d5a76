// The panel's page: builds its controls from the state the program sends, shows every change
// it is told, and sends each edit as one message. The program stays the one source of truth:
// a control shows what the program last said, never what the page guessed.
'use strict';

const UI = {
  en: {
    title: 'Audio Effect Controller', pages: ['System', 'Music', 'Microphone', 'Effect'], connect: 'Connect',
    undo: 'Undo', redo: 'Redo', other: '中文', waiting: 'Connecting to the controller…', lost: 'The controller is gone; trying again…',
    bands: 'Bands', curve: 'Response curve', eqs: ['Music-EQ', 'Mic-EQ', 'Effect-EQ'], yes: 'Yes', no: 'No', close: 'Close', down: 'down', up: 'up',
    copy: 'Copy a mode', from: 'From', to: 'To', eqOnly: 'Equaliser only', copyNow: 'Copy',
    processor: 'Processor', off: 'off', on: 'on', elsewhere: 'A question waits for an answer on another screen:',
  },
  zh: {
    title: '数字音频效果控制器', pages: ['系统', '音乐', '话筒', '效果'], connect: '连接',
    undo: '撤销', redo: '重做', other: 'English', waiting: '正在连接控制器…', lost: '与控制器的连接断开，正在重试…',
    bands: '频段', curve: '响应曲线', eqs: ['音乐 EQ', '话筒 EQ', '效果 EQ'], yes: '是', no: '否', close: '关闭', down: '减', up: '加',
    copy: '复制模式', from: '从', to: '到', eqOnly: '只复制均衡器', copyNow: '复制',
    processor: '处理器', off: '关', on: '开', elsewhere: '另一处屏幕上有一个问题在等待回答：',
  },
};
const PAGE_ORDER = [1, 2, 3, 0];  // as the desktop's tabs: music, microphone, effect, system
const EQ_PAGE = { 0: 1, 1: 2, 2: 3 };
const CHANNEL_WORD = { 1: 'music', 2: 'mic', 3: 'effect' };  // as the program names a mode: "music:2"

let lang = localStorage.getItem('aec-lang') || ((navigator.language || 'en').toLowerCase().startsWith('zh') ? 'zh' : 'en');
let socket = null;
let params = new Map();   // address -> row as the program sent it, value included
let views = new Map();    // address -> { show(row), name(el) }
let curves = [null, null, null];
let axis = { decades: 3.39897000433602, span: 256 };
let charts = [];
let nextId = 1;
let shownPage = 1;
// The processor shown, as the program numbers them (1 on): every message names it, so that an
// edit made just before another processor is chosen never reaches that one.
let processor = Number(new URLSearchParams(location.search).get('processor')) || 1;

const $ = (id) => document.getElementById(id);
const el = (tag, props = {}, ...children) => {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === 'class') e.className = v;
    else if (k.startsWith('aria-') || k === 'role' || k === 'for') e.setAttribute(k, v);
    else e[k] = v;
  }
  for (const c of children) e.append(c);
  return e;
};
const nameOf = (row) => (lang === 'zh' ? row.zh : row.en);

function send(message) {
  if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify({ processor, ...message, id: nextId++ }));
}
function setIndex(address, index) {
  const row = params.get(address);
  send({ type: 'set', address, index: Math.max(row.min, Math.min(row.max, Math.round(index))) });
}

// Edits of one control go out at most once per display frame; the last one always goes.
const pendingEdits = new Map();
let frameAsked = false;
function setSoon(address, index) {
  pendingEdits.set(address, index);
  if (frameAsked) return;
  frameAsked = true;
  requestAnimationFrame(() => {
    frameAsked = false;
    for (const [a, i] of pendingEdits) setIndex(a, i);
    pendingEdits.clear();
  });
}
function flushEdits() {
  for (const [a, i] of pendingEdits) setIndex(a, i);
  pendingEdits.clear();
}
function gesture(begin) {
  if (!begin) flushEdits();
  send({ type: 'gesture', begin });
}

// --- controls ------------------------------------------------------------------------------

function labelled(row, control, valueEl) {
  const label = el('span', { class: 'label', id: `l${row.a}` });
  const r = el('div', { class: 'row' }, label, control);
  if (valueEl) r.append(valueEl);
  return { row: r, label };
}

function switchControl(row) {
  const b = el('button', { type: 'button', role: 'switch', 'aria-checked': 'false' });
  const on = (v) => v !== 0;
  b.addEventListener('click', () => setIndex(row.a, on(params.get(row.a).v) ? 0 : 1));
  const { row: r, label } = labelled(row, b);
  return {
    el: r,
    name() { label.textContent = nameOf(row); b.setAttribute('aria-label', nameOf(row)); },
    show(p) { b.setAttribute('aria-checked', String(on(p.v))); b.textContent = p.t; },
  };
}

// OFF and ON as two radio buttons, named as the desktop names its pair ("MUTE off", "MUTE on").
function pairControl(row) {
  const group = el('div', { role: 'radiogroup' });
  const buttons = [0, 1].map((v) => {
    const b = el('button', { type: 'button', role: 'radio', 'aria-checked': 'false', textContent: row.texts ? row.texts[v] : (v ? 'ON' : 'OFF') });
    b.addEventListener('click', () => setIndex(row.a, v));
    group.append(b);
    return b;
  });
  const { row: r, label } = labelled(row, group);
  return {
    el: r,
    name() {
      label.textContent = nameOf(row);
      group.setAttribute('aria-label', nameOf(row));
      buttons.forEach((b, v) => b.setAttribute('aria-label', `${nameOf(row)} ${v ? UI[lang].on : UI[lang].off}`));
    },
    show(p) { buttons.forEach((b, v) => b.setAttribute('aria-checked', String(((p.v & 0xff) !== 0) === (v === 1)))); },
  };
}

function radioControl(row) {
  const group = el('div', { role: 'radiogroup' });
  const buttons = row.texts.map((text, i) => {
    const b = el('button', { type: 'button', role: 'radio', 'aria-checked': 'false', textContent: text });
    b.addEventListener('click', () => setIndex(row.a, row.min + i));
    group.append(b);
    return b;
  });
  const { row: r, label } = labelled(row, group);
  r.classList.add('wide');
  return {
    el: r,
    name() {
      label.textContent = nameOf(row);
      group.setAttribute('aria-label', nameOf(row));
      buttons.forEach((b, i) => b.setAttribute('aria-label', `${lang === 'zh' ? row.zh : 'Input'} ${row.texts[i]}`));
    },
    show(p) { buttons.forEach((b, i) => b.setAttribute('aria-checked', String(row.min + i === p.v))); },
  };
}

function selectControl(row) {
  const s = el('select');
  row.texts.forEach((text, i) => s.append(el('option', { value: String(row.min + i), textContent: text })));
  s.addEventListener('change', () => setIndex(row.a, Number(s.value)));
  const { row: r, label } = labelled(row, s);
  return {
    el: r,
    name() { label.textContent = nameOf(row); s.setAttribute('aria-label', nameOf(row)); },
    show(p) { s.value = String(p.v); },
  };
}

function sliderControl(row) {
  const input = el('input', { type: 'range', min: row.min, max: row.max, step: 1 });
  const out = el('span', { class: 'value' });
  let dragging = false;
  input.addEventListener('pointerdown', () => { dragging = true; gesture(true); });
  const end = () => { if (dragging) { dragging = false; gesture(false); } };
  input.addEventListener('pointerup', end);
  input.addEventListener('pointercancel', end);
  input.addEventListener('input', () => {
    const v = Number(input.value);
    out.textContent = row.texts ? row.texts[v - row.min] : String(v);
    setSoon(row.a, v);
  });
  input.addEventListener('change', () => { flushEdits(); end(); });
  const { row: r, label } = labelled(row, out);
  r.classList.add('wide');
  const head = el('div', { class: 'row' }, label, out);
  head.style.borderBottom = '0';
  r.replaceChildren(head, input);
  return {
    el: r,
    name() { label.textContent = nameOf(row); input.setAttribute('aria-label', nameOf(row)); },
    show(p) {
      if (!dragging) input.value = String(p.v);
      out.textContent = p.t;
      input.setAttribute('aria-valuetext', p.t);
    },
  };
}

function stepperControl(row) {
  const down = el('button', { type: 'button', textContent: '−' });
  const up = el('button', { type: 'button', textContent: '+' });
  const box = el('input', { type: 'text', role: 'spinbutton', inputMode: 'decimal', autocomplete: 'off' });
  box.setAttribute('aria-valuemin', row.min);
  box.setAttribute('aria-valuemax', row.max);
  const step = (d) => setIndex(row.a, params.get(row.a).v + d);
  down.addEventListener('click', () => step(-1));
  up.addEventListener('click', () => step(1));
  box.addEventListener('keydown', (e) => {
    if (e.key === 'ArrowUp' || e.key === 'ArrowDown') { e.preventDefault(); step(e.key === 'ArrowUp' ? 1 : -1); }
    if (e.key === 'Enter') box.blur();
  });
  box.addEventListener('change', () => send({ type: 'set', address: row.a, value: box.value }));
  const wrap = el('div', { class: 'stepper' }, down, box, up);
  const { row: r, label } = labelled(row, wrap);
  return {
    el: r,
    name() {
      const n = nameOf(row);
      label.textContent = n;
      box.setAttribute('aria-label', n);
      down.setAttribute('aria-label', `${n} ${UI[lang].down}`);
      up.setAttribute('aria-label', `${n} ${UI[lang].up}`);
    },
    show(p) {
      if (document.activeElement !== box) box.value = p.t;
      box.setAttribute('aria-valuenow', p.v);
      box.setAttribute('aria-valuetext', p.t);
    },
  };
}

function controlFor(row) {
  switch (row.kind) {
    case 'onoff': return pairControl(row);
    case 'phase': case 'bandbypass': case 'eqbypass': return switchControl(row);
    case 'input': return radioControl(row);
    case 'mode': case 'powermode': return selectControl(row);
    case 'key': case 'volume': case 'balance': case 'slider': case 'eqgain': return sliderControl(row);
    default: return stepperControl(row);
  }
}

// --- the equaliser chart ---------------------------------------------------------------------

const X_MIN = 5, X_MAX = 256, DB_MIN = -24, DB_MAX = 24;
const xToFreq = (x) => Math.pow(10, (x * axis.decades) / axis.span + 1);
const freqToX = (f) => (axis.span * (Math.log10(Math.max(f, 1)) - 1)) / axis.decades;

function bandRows(eq) {
  const bands = [];
  for (const row of params.values()) {
    if (row.eq !== eq || !row.band) continue;
    const b = (bands[row.band - 1] ||= { band: row.band });
    if (row.kind === 'eqgain') b.gain = row.a;
    else if (row.kind === 'eqfreq') b.freq = row.a;
  }
  return bands.filter(Boolean);
}

function makeChart(eq) {
  const canvas = el('canvas', { role: 'img', tabIndex: -1 });
  const chart = { eq, canvas, drag: null };
  const toPx = (x, db, w, h) => [((x - X_MIN) / (X_MAX - X_MIN)) * w, ((DB_MAX - db) / (DB_MAX - DB_MIN)) * h];
  chart.draw = () => {
    const c = curves[eq];
    const dpr = window.devicePixelRatio || 1;
    const w = canvas.clientWidth, h = canvas.clientHeight;
    if (!w || !h) return;
    if (canvas.width !== Math.round(w * dpr)) { canvas.width = Math.round(w * dpr); canvas.height = Math.round(h * dpr); }
    const g = canvas.getContext('2d');
    g.setTransform(dpr, 0, 0, dpr, 0, 0);
    g.clearRect(0, 0, w, h);
    g.strokeStyle = '#24384d'; g.lineWidth = 1; g.fillStyle = '#7d93a8'; g.font = '11px sans-serif';
    for (const f of [20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000]) {
      const [px] = toPx(freqToX(f), 0, w, h);
      g.beginPath(); g.moveTo(px, 0); g.lineTo(px, h); g.stroke();
      g.fillText(f >= 1000 ? `${f / 1000}k` : String(f), px + 2, h - 3);
    }
    for (let db = -18; db <= 18; db += 6) {
      const [, py] = toPx(0, db, w, h);
      g.beginPath(); g.moveTo(0, py); g.lineTo(w, py); g.stroke();
      g.fillText(`${db}dB`, 2, py - 2);
    }
    if (!c) return;
    const line = (ys, colour) => {
      g.strokeStyle = colour; g.lineWidth = 2; g.beginPath();
      ys.forEach((y, i) => { const [px, py] = toPx(i + 1, y, w, h); i ? g.lineTo(px, py) : g.moveTo(px, py); });
      g.stroke();
    };
    line(c.first, '#7cf29c');
    if (c.second) line(c.second, '#6cc4ff');
    c.markers.forEach(([x, y], i) => {
      if (x < X_MIN) return;
      const [px, py] = toPx(x, y, w, h);
      g.fillStyle = i === 15 ? '#ff8a5c' : '#ffd34d';
      g.beginPath(); g.arc(px, py, i === chart.drag?.index ? 11 : 8, 0, 2 * Math.PI); g.fill();
      g.fillStyle = '#101820'; g.font = 'bold 10px sans-serif'; g.textAlign = 'center';
      g.fillText(i === 15 ? 'H' : String(i + 1), px, py + 3.5); g.textAlign = 'start';
    });
  };
  const fromEvent = (e) => {
    const r = canvas.getBoundingClientRect();
    const x = X_MIN + ((e.clientX - r.left) / r.width) * (X_MAX - X_MIN);
    const db = DB_MAX - ((e.clientY - r.top) / r.height) * (DB_MAX - DB_MIN);
    return { x, db, px: e.clientX - r.left, py: e.clientY - r.top, w: r.width, h: r.height };
  };
  canvas.addEventListener('pointerdown', (e) => {
    const c = curves[eq];
    if (!c) return;
    const p = fromEvent(e);
    let best = null;
    c.markers.slice(0, 15).forEach(([x, y], i) => {
      const [mx, my] = toPx(x, y, p.w, p.h);
      const d = Math.hypot(mx - p.px, my - p.py);
      if (d < 28 && (!best || d < best.d)) best = { d, index: i };
    });
    if (!best) return;
    const band = bandRows(eq)[best.index];
    if (!band) return;
    chart.drag = { index: best.index, band };
    canvas.setPointerCapture(e.pointerId);
    gesture(true);
    e.preventDefault();
  });
  canvas.addEventListener('pointermove', (e) => {
    if (!chart.drag) return;
    const p = fromEvent(e);
    const hz = Math.round(Math.max(20, Math.min(20000, xToFreq(p.x))));
    const gain = Math.round((Math.max(-12, Math.min(12, p.db)) + 12) * 10);
    setSoon(chart.drag.band.freq, hz);
    setSoon(chart.drag.band.gain, gain);
  });
  const end = () => { if (chart.drag) { chart.drag = null; gesture(false); chart.draw(); } };
  canvas.addEventListener('pointerup', end);
  canvas.addEventListener('pointercancel', end);
  chart.name = () => canvas.setAttribute('aria-label', `${UI[lang].eqs[eq]} ${UI[lang].curve}`);
  charts[eq] = chart;
  return el('div', { class: 'eq' }, canvas);
}

// --- the page as a whole --------------------------------------------------------------------

// The processors served: a chooser when there are several.
function showProcessors(list) {
  const chooser = $('processor');
  chooser.replaceChildren(...list.map((p) => el('option', { value: String(p.number), textContent: p.name })));
  chooser.value = String(processor);
  $('processorRow').hidden = list.length < 2;
}

function build(state) {
  processor = state.processor;
  const query = new URLSearchParams(location.search);
  if (query.get('processor') !== String(processor) && (state.processors || []).length > 1) {
    query.set('processor', String(processor));
    history.replaceState(null, '', `${location.pathname}?${query}`);
  }
  showProcessors(state.processors || []);
  // Questions of the processor shown before; the program tells this one's again after its state.
  document.querySelectorAll('#banners [data-question]').forEach((b) => b.remove());
  params = new Map(state.params.map((p) => [p.a, p]));
  curves = [null, null, null];
  for (const c of state.curves) curves[c.eq] = c;
  axis = state.axis || axis;
  views = new Map();
  charts = [];
  copyForms = [];
  const tabs = $('tabs'), pages = $('pages');
  tabs.replaceChildren();
  pages.replaceChildren();
  for (const page of PAGE_ORDER) {
    const tab = el('button', { type: 'button', role: 'tab', id: `tab${page}`, 'aria-controls': `page${page}` });
    tab.addEventListener('click', () => showPage(page));
    tabs.append(tab);
    const section = el('section', { class: 'page', id: `page${page}`, role: 'tabpanel', 'aria-labelledby': `tab${page}` });
    const eq = Object.keys(EQ_PAGE).find((k) => EQ_PAGE[k] === page);
    const rows = state.params.filter((p) => p.page === page);
    const plain = rows.filter((p) => !p.band);
    const bands = rows.filter((p) => p.band);
    // The channel's volume and mode first, then its curve, then the rest.
    const first = plain.filter((p) => p.kind === 'volume' || p.kind === 'mode');
    for (const p of [...first, ...plain.filter((p) => !first.includes(p))]) {
      const v = controlFor(p);
      views.set(p.a, v);
      section.append(v.el);
      if (eq !== undefined && p === first[first.length - 1]) section.append(makeChart(Number(eq)));
    }
    if (eq !== undefined) {
      const details = el('details', {}, el('summary', { className: 'bands' }));
      for (const p of bands) {
        const v = controlFor(p);
        views.set(p.a, v);
        details.append(v.el);
      }
      section.append(details);
      const mode = first.find((p) => p.kind === 'mode');
      if (mode) section.append(copyForm(page, mode));
    }
    pages.append(section);
  }
  applyLanguage();
  for (const p of params.values()) views.get(p.a)?.show(p);
  showLink(state.link);
  showHistory(state.history);
  showPage(shownPage);
}

// One mode of the channel (or its equaliser) onto another, as one step of the history.
function copyForm(page, modeRow) {
  const choose = (id) => {
    const select = el('select', { id });
    (modeRow.texts || []).forEach((text, i) => select.append(el('option', { value: String(i + 1), textContent: text })));
    return select;
  };
  const from = choose(`copyFrom${page}`), to = choose(`copyTo${page}`);
  to.selectedIndex = Math.min(1, to.options.length - 1);
  const eqOnly = el('input', { type: 'checkbox', id: `copyEq${page}` });
  const go = el('button', { type: 'button', class: 'copy' });
  const labels = [el('label', { for: from.id }), el('label', { for: to.id }), el('label', { for: eqOnly.id })];
  go.addEventListener('click', () => {
    const part = (select) => `${CHANNEL_WORD[page]}:${select.value}${eqOnly.checked ? '/eq' : ''}`;
    send({ type: 'copy', from: part(from), to: part(to) });
  });
  const summary = el('summary', { className: 'copy' });
  const form = el('details', { class: 'copy' }, summary,
    el('div', { class: 'row' }, labels[0], from), el('div', { class: 'row' }, labels[1], to),
    el('div', { class: 'row' }, eqOnly, labels[2]), go);
  form.nameTexts = () => {
    const t = UI[lang];
    summary.textContent = t.copy;
    [labels[0].textContent, labels[1].textContent, labels[2].textContent, go.textContent] = [t.from, t.to, t.eqOnly, t.copyNow];
  };
  copyForms.push(form);
  return form;
}
let copyForms = [];

function showPage(page) {
  shownPage = page;
  for (const p of PAGE_ORDER) {
    $(`tab${p}`).setAttribute('aria-selected', String(p === page));
    $(`tab${p}`).tabIndex = p === page ? 0 : -1;
    $(`page${p}`).hidden = p !== page;
  }
  for (const c of charts) if (c) c.draw();
}

function applyLanguage() {
  const t = UI[lang];
  document.documentElement.lang = lang === 'zh' ? 'zh-CN' : 'en';
  document.title = t.title;
  $('title').textContent = t.title;
  $('connect').textContent = t.connect;
  $('undo').textContent = t.undo;
  $('redo').textContent = t.redo;
  $('language').textContent = t.other;
  $('language').lang = lang === 'zh' ? 'en' : 'zh';
  $('processorLabel').textContent = t.processor;
  if ($('waiting')) $('waiting').textContent = t.waiting;
  PAGE_ORDER.forEach((p) => { if ($(`tab${p}`)) $(`tab${p}`).textContent = t.pages[p]; });
  document.querySelectorAll('summary.bands').forEach((s) => { s.textContent = t.bands; });
  for (const f of copyForms) f.nameTexts();
  for (const v of views.values()) v.name();
  for (const c of charts) if (c) c.name();
  if (lastLink) showLink(lastLink);
  if (lastHistory) showHistory(lastHistory);
}

let lastLink = null, lastHistory = null;
function showLink(link) {
  lastLink = link;
  $('caption').textContent = `${link.caption || ''} ${link.activity[lang]}`.trim();
  $('connect').disabled = link.online || link.busy;
  const p = $('progress');
  p.hidden = !link.busy;
  p.value = link.progress;
  $('result').textContent = link.result[lang];
}
function showHistory(h) {
  lastHistory = h;
  $('undo').disabled = !h.canUndo;
  $('redo').disabled = !h.canRedo;
  $('undo').title = h.undo[lang];
  $('redo').title = h.redo[lang];
}

function banner(text, kind, buttons = [], question = 0) {
  const b = el('div', { class: `banner ${kind}`, role: kind === 'error' ? 'alert' : 'status' }, el('span', { textContent: text }));
  if (question) b.dataset.question = String(question);
  for (const [label, action] of buttons) {
    const button = el('button', { type: 'button', textContent: label });
    button.addEventListener('click', () => { action(); b.remove(); });
    b.append(button);
  }
  if (!buttons.length) {
    const close = el('button', { type: 'button', textContent: '×', 'aria-label': UI[lang].close });
    close.addEventListener('click', () => b.remove());
    b.append(close);
    if (!question) setTimeout(() => b.remove(), 8000);  // a waiting question stays until it is settled
  }
  $('banners').append(b);
  return b;
}

// The banner of a question, whichever kind it is, goes once the question is settled.
function dropQuestion(id) {
  document.querySelectorAll(`#banners [data-question="${id}"]`).forEach((b) => b.remove());
}

function onMessage(m) {
  // What the program said about a processor no longer shown.
  if (m.processor !== undefined && m.type !== 'state' && m.processor !== processor) return;
  switch (m.type) {
    case 'state': build(m); break;
    case 'values':
      for (const v of m.values) {
        const row = params.get(v.a);
        if (!row) continue;
        row.v = v.v; row.t = v.t;
        views.get(v.a)?.show(row);
      }
      break;
    case 'curves': curves[m.eq] = m; charts[m.eq]?.draw(); break;
    case 'link': showLink(m); break;
    case 'history': showHistory(m); break;
    case 'notice': banner(m.text, m.kind); break;
    case 'question':
      dropQuestion(m.question);
      banner(m.text, 'question', [[UI[lang].yes, () => send({ type: 'answer', question: m.question, yes: true })],
                                  [UI[lang].no, () => send({ type: 'answer', question: m.question, yes: false })]], m.question);
      break;
    case 'pending':  // asked on another screen: told, never blocking
      dropQuestion(m.question);
      banner(`${UI[lang].elsewhere} ${m.text}`, 'pending', [], m.question);
      break;
    case 'settled': dropQuestion(m.question); break;
    case 'refused': banner(m.reason, 'error'); break;
    default: break;
  }
}

function open() {
  const url = `${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/ws${location.search}`;
  socket = new WebSocket(url);
  socket.addEventListener('message', (e) => onMessage(JSON.parse(e.data)));
  socket.addEventListener('close', (e) => {
    if (e.code === 1008) { banner(e.reason || 'refused', 'error'); return; }  // no retry: it would be refused again
    banner(UI[lang].lost, 'error');
    setTimeout(open, 2000);
  });
}

$('connect').addEventListener('click', () => send({ type: 'connect' }));
$('processor').addEventListener('change', () => {
  // Shown once the program sends that processor's state; until then edits still name this one.
  document.querySelectorAll('#banners [data-question]').forEach((b) => b.remove());
  send({ type: 'processor', processor: Number($('processor').value) });
});
$('undo').addEventListener('click', () => send({ type: 'undo' }));
$('redo').addEventListener('click', () => send({ type: 'redo' }));
$('language').addEventListener('click', () => {
  lang = lang === 'zh' ? 'en' : 'zh';
  localStorage.setItem('aec-lang', lang);
  applyLanguage();
});
$('tabs').addEventListener('keydown', (e) => {
  const i = PAGE_ORDER.indexOf(shownPage);
  if (e.key !== 'ArrowRight' && e.key !== 'ArrowLeft') return;
  const next = PAGE_ORDER[(i + (e.key === 'ArrowRight' ? 1 : PAGE_ORDER.length - 1)) % PAGE_ORDER.length];
  showPage(next);
  $(`tab${next}`).focus();
});
window.addEventListener('resize', () => { for (const c of charts) if (c) c.draw(); });
applyLanguage();
open();
