// The page's behaviour: the tabs, the compute buttons and the error box.
// Every figure comes from the calculation module (korvan.mjs); this file
// only moves texts between the controls and that module.
import createKorvan from './korvan.mjs';
// The five pages, written from the page description: each page's circuit,
// its edits in reading order with their default texts, button and memo.
import { kPages } from './pages.mjs';
// The browser's decimal separator, which the design page reads the same way.
import { decimalSeparator, showDefaultTexts } from './locale.js';

const korvan = createKorvan();

// The default texts with the separator in force: written as the page opens
// (the markup has them with "."), and again when the browser's language
// changes. An edit that no longer shows its default keeps its text.
showDefaultTexts(kPages.flatMap((page) =>
  page.edits.map((id, i) => [document.getElementById(id), page.defaults[i]])));

// One full stop after a message whose last character comes after "." in
// code order; an empty message, or one ending in "." or below, stays as it is.
function withFullStop(message) {
  return message !== '' && message.charCodeAt(message.length - 1) > 0x2e ? message + '.' : message;
}

const errorBox = document.getElementById('ErrorBox');
let focusAfterError = null;

function showErrorBox(message, pressed) {
  document.getElementById('ErrorBoxText').textContent = withFullStop(message);
  focusAfterError = pressed;
  errorBox.showModal();
  document.getElementById('ErrorBoxOK').focus();
}

errorBox.addEventListener('close', () => {
  if (focusAfterError) {
    focusAfterError.focus();
    focusAfterError = null;
  }
});

async function compute(page, button) {
  const [drop, volt, res] = page.edits.map((id) => document.getElementById(id).value);
  let answer;
  try {
    answer = (await korvan).buildReport(page.kind, drop, volt, res, decimalSeparator());
  } catch (error) {
    // The module could not be loaded: say so in the same box.
    showErrorBox(String(error && error.message ? error.message : error), button);
    return;
  }
  if (answer.lines) {
    const memo = document.getElementById(page.memo);
    memo.value = answer.lines.join('\n') + '\n';
    // On a narrow screen the report stands below the button: bring it into view.
    memo.scrollIntoView({ block: 'nearest' });
  } else {
    showErrorBox(answer.message, button);
  }
}

for (const page of kPages) {
  const button = document.getElementById(page.button);
  button.addEventListener('click', () => compute(page, button));
}

// The tabs (WAI-ARIA tabs with automatic activation): one tab in the focus
// order; the arrow keys, Home and End move between the pages.
const tabs = [...document.querySelectorAll('[role="tab"]')];

function selectTab(index, focus) {
  tabs.forEach((tab, i) => {
    const selected = i === index;
    tab.setAttribute('aria-selected', String(selected));
    tab.tabIndex = selected ? 0 : -1;
    document.getElementById(tab.getAttribute('aria-controls')).hidden = !selected;
  });
  if (focus) {
    tabs[index].focus();
  }
}

tabs.forEach((tab, index) => {
  tab.addEventListener('click', () => selectTab(index, true));
  tab.addEventListener('keydown', (event) => {
    const moves = {
      ArrowRight: index + 1,
      ArrowDown: index + 1,
      ArrowLeft: index - 1,
      ArrowUp: index - 1,
      Home: 0,
      End: tabs.length - 1,
    };
    if (event.key in moves && !event.altKey && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
      selectTab((moves[event.key] + tabs.length) % tabs.length, true);
    }
  });
});

// As the window opens: page 1, the focus on the page tabs.
tabs[0].focus();

// Offline use: the service worker (sw.js) keeps every file of the page.
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js').catch((error) => {
    console.warn('The page will not work offline:', error);
  });
}

// Marked for tests and measurements: from here on a press computes at once.
korvan.then(
  () => {
    performance.mark('korvan-ready');
    document.documentElement.dataset.ready = 'true';
  },
  () => {
    document.documentElement.dataset.ready = 'failed';
  },
);
