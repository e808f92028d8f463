// Drives exported self-checking pages in headless Chromium: every kind
// answered right and wrong, unanswered frames, wrong-answer frames, the
// result pop-up with its counts, score, mark and word forms.
//   node check_pages.mjs <folder with the exported pages>
import { chromium } from 'playwright-core';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import assert from 'node:assert/strict';

const dir = resolve(process.argv[2] || '.');
const NOANS = 'Вы не ответили на некоторые вопросы теста. Эти вопросы выделены красной рамкой.';

// Typed answers of the sample tests, found by the question's label.
const TYPED = [
  [/Найдите (\d+) \+ (\d+)/, (m) => String(Number(m[1]) + Number(m[2]))],
  [/результат сложения/, () => 'Сумма'],
  [/Вычислите 2/, () => '1024'],
  [/омывающих Россию/, () => ' тихий океан '],
  [/длинная река Европы/, () => 'Волга'],
  [/путь \(в метрах\)/, () => '20'],
  [/угол отражения/, () => '30'],
  [/охлаждение/, () => 'сжатие'],
  [/начинает цикл/, () => 'FOR'],
  [/устройство ввода/, () => 'мышка'],
  [/бит в одном байте/, () => '8'],
  [/Столица России\?/, () => 'Москва'],
  [/Двенадцать цифрами/, () => '12'],
];

function word(n, one, few, many, tenToo) {
  const h = n % 100, d = n % 10;
  if ((h >= 11 && h <= 19) || (tenToo && h === 10)) return many;
  if (d === 1) return one;
  if (d >= 2 && d <= 4) return few;
  return many;
}
function expectedResult(right, total) {
  const score = Math.floor((right * 100) / total);
  const mark = score >= 84 ? 5 : score >= 67 ? 4 : score >= 50 ? 3 : 2;
  return `Вы правильно ответили на ${right} ${word(right, 'вопрос', 'вопроса', 'вопросов')} из ${total}.<br>` +
    `Результат: ${score} ${word(score, 'балл', 'балла', 'баллов', true)} из 100.<br>` +
    `<b>Отметка: ${mark}</b>.`;
}

async function questions(page) {
  const code = await page.inputValue('input[name="code"]');
  const out = [];
  for (let n = 1; n <= code.length; n++)
    out.push({ n, kind: code[n - 1], label: await page.textContent(`#q${n} .label`) });
  return out;
}

function typedAnswer(label) {
  for (const [re, f] of TYPED) {
    const m = label.match(re);
    if (m) return f(m);
  }
  throw new Error(`no typed answer known for "${label}"`);
}

// Answers question q right or wrong; false when a wrong answer is impossible.
async function answer(page, q, right) {
  const a = `a${q.n}`;
  if (q.kind === 'r') {
    const want = right ? '1' : '0';
    const el = page.locator(`input[name="${a}"][value="${want}"]`).first();
    if (!(await el.count())) return false;
    await el.check();
  } else if (q.kind === 'c') {
    const boxes = page.locator(`input[name="${a}"]`);
    let any = false;
    for (let i = 0; i < (await boxes.count()); i++) {
      const isRight = (await boxes.nth(i).getAttribute('value')) === '1';
      if (isRight === right) { await boxes.nth(i).check(); any = true; }
    }
    if (!any) return false;
  } else if (q.kind === 'p') {
    const count = Number(await page.inputValue(`input[name="${a}"]`));
    for (let k = 1; k <= count; k++) {
      const sel = page.locator(`select[name="${a}_${k}"]`);
      const values = await sel.locator('option').evaluateAll((os) => os.map((o) => o.getAttribute('value')));
      const idx = values.findIndex((v, i) => i > 0 && v === (right ? '1' : '0'));
      if (idx < 0) return false;
      await sel.selectOption({ index: idx });
    }
  } else {
    await page.fill(`input[name="${a}"]`, right ? typedAnswer(q.label) : q.kind === 'v' ? '99999' : 'нет такого');
  }
  return true;
}

async function check(page) {
  await page.click('#submit-btn');
  assert.ok(await page.isVisible('#popup'), 'the pop-up shows');
  const result = {
    msg: await page.innerHTML('#msg'),
    classes: await page.$$eval('div.q', (ds) => ds.map((d) => d.className)),
  };
  await page.click('#close-btn');
  assert.ok(!(await page.isVisible('#popup')), 'the pop-up closes');
  return result;
}

let failures = 0;
async function step(name, body) {
  try {
    await body();
    console.log(`ok   ${name}`);
  } catch (e) {
    failures++;
    console.log(`FAIL ${name}\n     ${e.message.split('\n').join('\n     ')}`);
  }
}

const profile = mkdtempSync(join(tmpdir(), 'quizora-chromium-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  const page = await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e.message));
  const open = async (name) => page.goto(pathToFileURL(join(dir, name)).href);

  const samples = readdirSync(dir).filter((f) => f.endsWith('.htm') && !f.startsWith('fixture'));
  assert.ok(samples.length > 0, `no exported pages in ${dir}`);
  for (const file of samples) {
    await open(file);
    const qs = await questions(page);
    const total = qs.length;

    await step(`${file}: nothing answered frames every question`, async () => {
      const r = await check(page);
      assert.equal(r.msg, NOANS);
      assert.deepEqual(r.classes, qs.map(() => 'q noans'));
    });

    await step(`${file}: all right`, async () => {
      await open(file);
      for (const q of qs) assert.ok(await answer(page, q, true));
      const r = await check(page);
      assert.equal(r.msg, expectedResult(total, total));
      assert.deepEqual(r.classes, qs.map(() => 'q'));
    });

    await step(`${file}: all wrong, wrong answers framed`, async () => {
      await open(file);
      for (const q of qs) assert.ok(await answer(page, q, false), `question ${q.n} has no wrong choice`);
      const r = await check(page);
      assert.equal(r.msg, expectedResult(0, total));
      assert.deepEqual(r.classes, qs.map(() => 'q errans'));
    });

    for (const right of new Set([1, Math.min(5, total - 1), total - 1])) {
      await step(`${file}: ${right} of ${total} right`, async () => {
        await open(file);
        for (const q of qs) assert.ok(await answer(page, q, q.n <= right));
        const r = await check(page);
        assert.equal(r.msg, expectedResult(right, total));
        assert.deepEqual(r.classes, qs.map((q) => (q.n <= right ? 'q' : 'q errans')));
        if (total === 7 && right === 5) assert.ok(r.msg.includes('5 вопросов из 7') && r.msg.includes('71 балл из 100') && r.msg.includes('Отметка: 4'), r.msg);
        if (total === 6 && right === 5) assert.ok(r.msg.includes('83 балла из 100'), r.msg);
      });
    }

    await step(`${file}: fits a phone screen`, async () => {
      await page.setViewportSize({ width: 360, height: 740 });
      await open(file);
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `page is ${overflow}px wider than the screen`);
      assert.ok(await page.isVisible('#submit-btn'));
      await page.setViewportSize({ width: 1280, height: 800 });
    });
  }

  await step('fixture: alternatives in any case and with spaces are accepted', async () => {
    for (const typed of ['moscow', ' МОСКВА ', 'Москва']) {
      await open('fixture.htm');
      await page.fill('input[name="a1"]', typed);
      await page.fill('input[name="a2"]', '12');
      const r = await check(page);
      assert.equal(r.msg, expectedResult(2, 2), typed);
      assert.ok(r.msg.includes('2 вопроса из 2') && r.msg.includes('100 баллов'), r.msg);
    }
  });

  await step('fixture: «012» is refused for «12»', async () => {
    await open('fixture.htm');
    await page.fill('input[name="a1"]', 'Moscow');
    await page.fill('input[name="a2"]', '012');
    const r = await check(page);
    assert.equal(r.msg, expectedResult(1, 2));
    assert.ok(r.msg.includes('1 вопрос из 2') && r.msg.includes('50 баллов') && r.msg.includes('Отметка: 3'), r.msg);
    assert.deepEqual(r.classes, ['q', 'q errans']);
  });

  await step('fixture: a number that is not an integer is named and left unanswered', async () => {
    await open('fixture.htm');
    await page.fill('input[name="a1"]', 'Moscow');
    await page.fill('input[name="a2"]', '1.5');
    const r = await check(page);
    assert.equal(r.msg, `Не удаётся раскодировать целое число "1.5".<br>${NOANS}`);
    assert.deepEqual(r.classes, ['q', 'q noans']);
  });

  await step('fixture: the prompt comes back in an emptied field and counts as no answer', async () => {
    await open('fixture.htm');
    await page.fill('input[name="a1"]', '   ');
    await page.click('h1');
    assert.equal(await page.inputValue('input[name="a1"]'), 'введите строку');
    assert.equal(await page.getAttribute('input[name="a1"]', 'class'), 'text default');
    await page.focus('input[name="a1"]');
    assert.equal(await page.inputValue('input[name="a1"]'), '');
    assert.equal(await page.getAttribute('input[name="a1"]', 'class'), 'text');
  });

  await step('fixture without wrong-answer frames', async () => {
    await open('fixture-quiet.htm');
    await page.fill('input[name="a1"]', 'Париж');
    await page.fill('input[name="a2"]', '13');
    const r = await check(page);
    assert.equal(r.msg, expectedResult(0, 2));
    assert.deepEqual(r.classes, ['q', 'q']);
  });

  await step('no script errors', async () => assert.deepEqual(pageErrors, []));
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
}
console.log(failures ? `${failures} check(s) failed` : 'all checks passed');
process.exit(failures ? 1 : 0);
