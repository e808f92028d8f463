/* Quizora self-test page: judges the answers in the browser.
   Right answers come only as choice flags and as MD5 digests of the
   lower-cased typed answers. Russian texts are written as \u escapes so
   the script reads the same whatever charset a web server announces. */

(function () {
  // Pages carry no viewport line of their own; phones need one to show
  // the page at its real width.
  var head = document.getElementsByTagName('head')[0];
  if (head && !document.querySelector('meta[name="viewport"]')) {
    var meta = document.createElement('meta');
    meta.name = 'viewport';
    meta.content = 'width=device-width, initial-scale=1';
    head.appendChild(meta);
  }
  // Sounds as a player every browser shows.
  document.addEventListener('DOMContentLoaded', function () {
    var objects = document.querySelectorAll('td.audio object');
    for (var i = 0; i < objects.length; i++) {
      var audio = document.createElement('audio');
      audio.controls = true;
      audio.preload = 'none';
      audio.src = objects[i].getAttribute('data');
      objects[i].parentNode.replaceChild(audio, objects[i]);
    }
  });
})();

function quizoraUtf8(text) {
  if (typeof TextEncoder !== 'undefined') return new TextEncoder().encode(text);
  var s = unescape(encodeURIComponent(text)), out = [];
  for (var i = 0; i < s.length; i++) out.push(s.charCodeAt(i));
  return out;
}

// MD5 (RFC 1321) of a byte array, as lower-case hex.
function quizoraMd5(bytes) {
  var K = [], S = [7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21], i;
  for (i = 0; i < 64; i++) K[i] = Math.floor(Math.abs(Math.sin(i + 1)) * 4294967296) | 0;
  var n = bytes.length, blocks = ((n + 8) >>> 6) + 1, M = [];
  for (i = 0; i < blocks * 16; i++) M[i] = 0;
  for (i = 0; i < n; i++) M[i >> 2] |= bytes[i] << ((i % 4) * 8);
  M[n >> 2] |= 0x80 << ((n % 4) * 8);
  M[blocks * 16 - 2] = (n * 8) | 0;
  M[blocks * 16 - 1] = Math.floor(n / 0x20000000);
  var h = [0x67452301, 0xefcdab89 | 0, 0x98badcfe | 0, 0x10325476];
  for (var j = 0; j < M.length; j += 16) {
    var a = h[0], b = h[1], c = h[2], d = h[3];
    for (i = 0; i < 64; i++) {
      var r = i >> 4, f, g;
      if (r === 0) { f = (b & c) | (~b & d); g = i; }
      else if (r === 1) { f = (d & b) | (~d & c); g = (5 * i + 1) & 15; }
      else if (r === 2) { f = b ^ c ^ d; g = (3 * i + 5) & 15; }
      else { f = c ^ (b | ~d); g = (7 * i) & 15; }
      var x = (a + f + K[i] + M[j + g]) | 0, s = S[(r << 2) | (i & 3)];
      a = d; d = c; c = b;
      b = (b + ((x << s) | (x >>> (32 - s)))) | 0;
    }
    h[0] = (h[0] + a) | 0; h[1] = (h[1] + b) | 0; h[2] = (h[2] + c) | 0; h[3] = (h[3] + d) | 0;
  }
  var hex = '';
  for (i = 0; i < 16; i++) {
    var byte = (h[i >> 2] >>> ((i % 4) * 8)) & 255;
    hex += (byte < 16 ? '0' : '') + byte.toString(16);
  }
  return hex;
}

function quizoraTrim(s) {
  return s.replace(/^[\s\u0000-\u0020]+|[\s\u0000-\u0020]+$/g, '');
}

function quizoraEscape(s) {
  return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

// Russian nouns agree with the number before them.
function quizoraWord(n, one, few, many, tenToo) {
  var h = n % 100, d = n % 10;
  if ((h >= 11 && h <= 19) || (tenToo && h === 10)) return many;
  if (d === 1) return one;
  if (d >= 2 && d <= 4) return few;
  return many;
}

function quizoraMark(score) {
  if (score >= 84) return 5;
  if (score >= 67) return 4;
  if (score >= 50) return 3;
  return 2;
}

function quizoraField(form, name) {
  return form.querySelectorAll('[name="' + name + '"]');
}

function quizoraShowsDefault(field) {
  return field.value === field.defaultValue || quizoraTrim(field.value) === '';
}

// Empties a field showing its prompt on focus, puts the prompt back when
// the field is left empty.
function clearText(field) {
  if (document.activeElement === field) {
    if (field.value === field.defaultValue) field.value = '';
    field.className = 'text';
  } else if (quizoraTrim(field.value) === '') {
    field.value = field.defaultValue;
    field.className = 'text default';
  } else {
    field.className = field.value === field.defaultValue ? 'text default' : 'text';
  }
}

// 'right', 'wrong' or 'none' (unanswered) for question n of the given kind.
function quizoraJudge(form, kind, n, notes) {
  var name = 'a' + n, list, i, any;
  if (kind === 'r' || kind === 'c') {
    list = quizoraField(form, name);
    var allMatch = true, rightPicked = false;
    any = false;
    for (i = 0; i < list.length; i++) {
      if (list[i].checked) any = true;
      if (list[i].checked && list[i].value === '1') rightPicked = true;
      if (list[i].checked !== (list[i].value === '1')) allMatch = false;
    }
    if (!any) return 'none';
    return (kind === 'r' ? rightPicked : allMatch) ? 'right' : 'wrong';
  }
  if (kind === 's' || kind === 'm' || kind === 'v') {
    var field = quizoraField(form, name)[0], digests = quizoraField(form, name + '_')[0];
    if (!field || !digests || quizoraShowsDefault(field)) return 'none';
    var typed = quizoraTrim(field.value);
    if (kind === 'v' && !/^-?[0-9]+$/.test(typed)) {
      notes.push('\u041d\u0435 \u0443\u0434\u0430\u0451\u0442\u0441\u044f \u0440\u0430\u0441\u043a\u043e\u0434\u0438\u0440\u043e\u0432\u0430\u0442\u044c \u0446\u0435\u043b\u043e\u0435 \u0447\u0438\u0441\u043b\u043e "' + quizoraEscape(typed) + '".');
      return 'none';
    }
    var digest = quizoraMd5(quizoraUtf8(typed.toLowerCase()));
    return ('&' + digests.value + '&').indexOf('&' + digest + '&') >= 0 ? 'right' : 'wrong';
  }
  if (kind === 'p') {
    var count = parseInt((quizoraField(form, name)[0] || {}).value, 10) || 0, right = true;
    for (i = 1; i <= count; i++) {
      var select = quizoraField(form, name + '_' + i)[0];
      if (!select || select.selectedIndex <= 0) return 'none';
      if (select.options[select.selectedIndex].value !== '1') right = false;
    }
    return right ? 'right' : 'wrong';
  }
  return 'none';
}

function quizoraShowPopup(html) {
  document.getElementById('msg').innerHTML = html;
  document.documentElement.className += ' quizora-locked';
  document.getElementById('cover').style.display = 'block';
  document.getElementById('popup').style.display = 'block';
  var button = document.getElementById('close-btn');
  if (button && button.focus) button.focus();
}

function hidePopup() {
  document.getElementById('cover').style.display = 'none';
  document.getElementById('popup').style.display = 'none';
  document.documentElement.className =
    document.documentElement.className.replace(/\s*quizora-locked/g, '');
  return false;
}

function checkAnswers(form) {
  var code = quizoraField(form, 'code')[0].value;
  var showWrong = quizoraField(form, 'showans')[0].value === '1';
  var total = code.length, right = 0, missing = [], notes = [], verdicts = [], n;
  for (n = 1; n <= total; n++) {
    var verdict = quizoraJudge(form, code.charAt(n - 1), n, notes);
    verdicts.push(verdict);
    if (verdict === 'right') right++;
    if (verdict === 'none') missing.push(n);
  }
  for (n = 1; n <= total; n++) {
    var block = document.getElementById('q' + n);
    if (!block) continue;
    var v = verdicts[n - 1];
    block.className = v === 'none' && missing.length ? 'q noans'
      : (!missing.length && showWrong && v === 'wrong') ? 'q errans' : 'q';
  }
  if (missing.length) {
    notes.push('\u0412\u044b \u043d\u0435 \u043e\u0442\u0432\u0435\u0442\u0438\u043b\u0438 \u043d\u0430 \u043d\u0435\u043a\u043e\u0442\u043e\u0440\u044b\u0435 \u0432\u043e\u043f\u0440\u043e\u0441\u044b \u0442\u0435\u0441\u0442\u0430. \u042d\u0442\u0438 \u0432\u043e\u043f\u0440\u043e\u0441\u044b \u0432\u044b\u0434\u0435\u043b\u0435\u043d\u044b \u043a\u0440\u0430\u0441\u043d\u043e\u0439 \u0440\u0430\u043c\u043a\u043e\u0439.');
    quizoraShowPopup(notes.join('<br />'));
    return false;
  }
  var score = total ? Math.floor(right * 100 / total) : 0;
  quizoraShowPopup('\u0412\u044b \u043f\u0440\u0430\u0432\u0438\u043b\u044c\u043d\u043e \u043e\u0442\u0432\u0435\u0442\u0438\u043b\u0438 \u043d\u0430 ' + right + ' ' +
    quizoraWord(right, '\u0432\u043e\u043f\u0440\u043e\u0441', '\u0432\u043e\u043f\u0440\u043e\u0441\u0430', '\u0432\u043e\u043f\u0440\u043e\u0441\u043e\u0432', false) + ' \u0438\u0437 ' + total + '.<br />' +
    '\u0420\u0435\u0437\u0443\u043b\u044c\u0442\u0430\u0442: ' + score + ' ' + quizoraWord(score, '\u0431\u0430\u043b\u043b', '\u0431\u0430\u043b\u043b\u0430', '\u0431\u0430\u043b\u043b\u043e\u0432', true) +
    ' \u0438\u0437 100.<br />' + '<b>\u041e\u0442\u043c\u0435\u0442\u043a\u0430: ' + quizoraMark(score) + '</b>.');
  return false;
}
