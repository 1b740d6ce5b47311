// SPDX-License-Identifier: MIT
// Where in a known mix a stretch of recorded sound is: the offset with the least squared
// difference, searched frame by frame near a guess.

/**
 * The frame of `reference` (left channel, -1..1) whose `2 * half` frames around it best match
 * `recorded` around frame `at`, searched within `reach` frames of `guess`; with how well it matches
 * (the squared difference over the recording's energy: 0 is exact). Null when the recording
 * there is silent or outside what was recorded, or the search leaves the reference.
 */
export function locate(recorded, at, reference, guess, { half = 1024, reach = 1400 } = {}) {
  if (at - half < 0 || at + half > recorded.length || guess - reach - half < 0 || guess + reach + half > reference.length) {
    return null;
  }
  let energy = 0;
  for (let i = -half; i < half; ++i) {
    energy += recorded[at + i] ** 2;
  }
  if (energy < 1e-3) {
    return null;
  }
  let best = -1;
  let bestDifference = Infinity;
  for (let frame = guess - reach; frame <= guess + reach; ++frame) {
    let difference = 0;
    for (let i = -half; i < half && difference < bestDifference; ++i) {
      const d = recorded[at + i] - reference[frame + i];
      difference += d * d;
    }
    if (difference < bestDifference) {
      bestDifference = difference;
      best = frame;
    }
  }
  return { frame: best, mismatch: bestDifference / energy };
}

/** The value below which the given share (0..1) of `values` lie. */
export function quantile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
}
