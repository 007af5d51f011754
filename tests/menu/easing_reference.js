// Checks the menu's easing curves (written by menu_tests'
// menu_easing_reference test) against d3-ease: node easing_reference.js FILE.
// The out-in curves are built from d3's out and in curves: the out curve
// over the first half, the in curve over the second.
"use strict";
const fs = require("fs");
const ease = require("d3-ease");

const families = [
  [ease.easeQuadIn, ease.easeQuadOut, ease.easeQuadInOut],
  [ease.easeCubicIn, ease.easeCubicOut, ease.easeCubicInOut],
  [ease.easePolyIn.exponent(4), ease.easePolyOut.exponent(4), ease.easePolyInOut.exponent(4)],
  [ease.easePolyIn.exponent(5), ease.easePolyOut.exponent(5), ease.easePolyInOut.exponent(5)],
  [ease.easeSinIn, ease.easeSinOut, ease.easeSinInOut],
  [ease.easeExpIn, ease.easeExpOut, ease.easeExpInOut],
  [ease.easeCircleIn, ease.easeCircleOut, ease.easeCircleInOut],
  [ease.easeBounceIn, ease.easeBounceOut, ease.easeBounceInOut],
];
const curves = [ease.easeLinear];
for (const [inCurve, outCurve, inOut] of families) {
  const outIn = (u) => (u < 0.5 ? outCurve(2 * u) / 2 : 0.5 + inCurve(2 * u - 1) / 2);
  curves.push(inCurve, outCurve, inOut, outIn);
}

const b = 3, c = -7, d = 166;
const expo = new Set([21, 22, 23, 24]);
let cases = 0, failures = 0;
const seen = new Set();
for (const line of fs.readFileSync(process.argv[2], "utf8").split("\n")) {
  if (!line) continue;
  const [id, t, value] = line.split("\t").map(Number);
  const expected = b + c * curves[id](t / d);
  // The menu's expo curves are shifted by up to a thousandth of the change
  // so that they reach their ends; d3's are not.
  const tolerance = (expo.has(id) ? 0.0015 : 1e-5) * Math.abs(c);
  cases++;
  seen.add(id);
  if (!(Math.abs(value - expected) <= tolerance)) {
    failures++;
    if (failures <= 10) console.log(`id ${id} t ${t}: ${value}, d3-ease ${expected}`);
  }
}
if (seen.size !== curves.length || cases !== curves.length * 101) {
  console.log(`${seen.size} curves and ${cases} points written, expected ${curves.length} and ${curves.length * 101}`);
  failures++;
}
console.log(`${cases - failures} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
