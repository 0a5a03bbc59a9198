// The decimal separator of the browser's language, for both pages: the report
// page (app.js) and the design page (design.js) read and write numbers with
// it, as the window and rectcalc do with the separator of their locale.

// The first character of the decimal symbol of the user's language, or "."
// when it cannot be read or is not one ASCII character (the calculation reads
// one byte).
export function decimalSeparator() {
  try {
    const parts = new Intl.NumberFormat(navigator.language).formatToParts(1.5);
    const decimal = parts.find((part) => part.type === 'decimal');
    const first = decimal ? decimal.value.charAt(0) : '';
    return first !== '' && first.charCodeAt(0) < 0x80 ? first : '.';
  } catch {
    return '.';
  }
}

// A default text as shown where the decimal separator is `separator`: the
// descriptions write it with "." for the separator ("0.7" -> "0,7").
export function defaultText(text, separator) {
  return text.replaceAll('.', separator);
}

// Shows default texts with the separator in force: now (the markup has them
// with "."), and again whenever the browser's language changes. `defaults`
// gives the texts as [element, text with "."] pairs, `property` which of the
// element's properties shows it ('value' or 'placeholder', say). An element
// that no longer shows its default keeps its text. `changed`, if given, is
// called with the new separator when a change of language brings one.
export function showDefaultTexts(defaults, property = 'value', changed = undefined) {
  let shown = '.';
  const write = () => {
    const separator = decimalSeparator();
    if (separator === shown) {
      return false;
    }
    for (const [element, text] of defaults) {
      if (element[property] === defaultText(text, shown)) {
        element[property] = defaultText(text, separator);
      }
    }
    shown = separator;
    return true;
  };
  write();
  window.addEventListener('languagechange', () => {
    if (write() && changed) changed(shown);
  });
}
