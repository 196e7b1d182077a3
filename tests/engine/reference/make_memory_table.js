#!/usr/bin/env node
// Writes memory_table.tsv: the memory state after every review of a set of review
// histories, as the published reference scheduler computes it with its default
// parameters and no fuzz. The table is test data for MemoryModelTest; this script is
// run by hand, not by the tests (it needs the package from the npm registry):
//
//   mkdir /tmp/ref && cd /tmp/ref && npm install ts-fsrs@5.4.2
//   NODE_PATH=/tmp/ref/node_modules node make_memory_table.js > memory_table.tsv
//
// Days between reviews are whole UTC calendar days here; the test reads the moments
// with a UTC calendar, so the table does not depend on the machine's time zone.
'use strict';
const { fsrs, generatorParameters, dateDiffInDays, forgetting_curve } = require('ts-fsrs');

const at90 = fsrs(generatorParameters({ enable_fuzz: false }));
const at80 = fsrs(generatorParameters({ enable_fuzz: false, request_retention: 0.8 }));
const w = at90.parameters.w;

const DAY = 86400000;
const start = Date.UTC(2025, 0, 1, 8, 0, 0);

// A history: [days after the previous review (fractional: hours matter), grade], ...
// The first pair's offset counts from `start`.
const histories = {
  'first grade again': [[0, 1]],
  'first grade hard': [[0, 2]],
  'first grade good': [[0, 3]],
  'first grade easy': [[0, 4]],
  'good every interval': [[0, 3], [3, 3], [10, 3], [30, 3], [90, 3], [250, 3]],
  'same day then next day': [[0, 3], [0.01, 3], [0.2, 1], [0.3, 3], [1, 3]],
  'evening then morning is a new day': [[0.55, 3], [0.1, 3], [0.1, 4]],
  'lapse after long gap': [[0, 3], [2, 3], [8, 3], [400, 1], [1, 3], [3, 3]],
  'all four grades': [[0, 2], [1, 4], [5, 2], [4, 1], [0, 2], [2, 3], [7, 4], [20, 1]],
  'difficulty rises to its ceiling': [[0, 1], [1, 1], [1, 1], [1, 1], [1, 1], [1, 1], [1, 1], [1, 1], [1, 1], [1, 1], [1, 1], [1, 1], [1, 1], [1, 1], [1, 1], [1, 1]],
  'difficulty falls to its floor': [[0, 4], [3, 4], [12, 4], [40, 4], [100, 4], [200, 4], [300, 4], [365, 4]],
  'stability at its ceiling': [[0, 4], [30, 4], [600, 4], [3000, 4], [20000, 4], [60000, 4], [90000, 4]],
  'stability at its floor': [[0, 1], [0.01, 1], [0.01, 1], [0.01, 1], [0.01, 1], [0.01, 1], [0.01, 1], [0.01, 1], [0.01, 1], [0.01, 1], [0.01, 1], [0.01, 1]],
  'again keeps no more than the short-term floor': [[0, 4], [0.5, 1], [2, 1], [0.01, 3]],
  'hard on the same day': [[0, 2], [0.05, 2], [0.05, 4], [0.05, 1]],
  'long gaps': [[0, 3], [1000, 3], [3650, 2], [5000, 4]],
};

// A few seeded random histories for breadth.
let seed = 12345;
function random() {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
}
for (let h = 0; h < 8; ++h) {
  const reviews = [[random(), 1 + Math.floor(random() * 4)]];
  const count = 3 + Math.floor(random() * 10);
  for (let i = 0; i < count; ++i) {
    const kind = random();
    const gap = kind < 0.25 ? random() * 0.3 : kind < 0.8 ? random() * 30 : random() * 700;
    reviews.push([gap, 1 + Math.floor(random() * 4)]);
  }
  histories['random ' + (h + 1)] = reviews;
}

function iso(ms) {
  return new Date(ms).toISOString().replace(/\.\d{3}Z$/, 'Z');
}
function fixed(x) {
  return x === '' ? '' : x.toPrecision(10);
}

const out = ['history\tmoment\tgrade\tretrievability_before\tstability\tdifficulty\tinterval_90\tinterval_80'];
for (const [name, reviews] of Object.entries(histories)) {
  let moment = start;
  let state = null;
  let last = null;
  for (const [gapDays, grade] of reviews) {
    // Whole seconds, as the log stores them.
    moment = Math.round((moment + gapDays * DAY) / 1000) * 1000;
    let before = '';
    let t = 0;
    if (state) {
      t = dateDiffInDays(new Date(last), new Date(moment));
      before = forgetting_curve(w, (moment - last) / DAY, state.stability);
    }
    state = at90.next_state(state, t, grade);
    last = moment;
    out.push([name, iso(moment), grade, fixed(before), fixed(state.stability), fixed(state.difficulty),
              at90.next_interval(state.stability, t), at80.next_interval(state.stability, t)].join('\t'));
  }
}
process.stdout.write(out.join('\n') + '\n');
