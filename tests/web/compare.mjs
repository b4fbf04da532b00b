// The measure by which a page frame matches a native one. Both pictures are
// cut into 8 x 8 blocks and each block's mean colour compared: a block
// differs when a channel's means are more than kBlockTolerance apart. The
// two rasterisers (SwiftShader's WebGL, Mesa's) differ at triangle edges and
// in texture filtering by a pixel here and there, which a block's mean
// absorbs; a camera elsewhere, a figure missing or a texture missing changes
// whole regions of blocks.
export const kBlock = 8;
export const kBlockTolerance = 32;         // of 255, per channel, on a block's mean
export const kMaxDifferingBlocks = 0.005;  // the share of blocks that may differ: 24 of 4800
export const kMaxMeanAbs = 3;              // of 255: the mean difference of all pixels' channels

// RGBA bytes, rows top-down, `width` x `height`.
export function blockMeans(rgba, width, height) {
  const bw = Math.floor(width / kBlock), bh = Math.floor(height / kBlock);
  const means = new Float64Array(bw * bh * 3);
  for (let y = 0; y < bh * kBlock; ++y)
    for (let x = 0; x < bw * kBlock; ++x) {
      const p = (y * width + x) * 4;
      const b = (Math.floor(y / kBlock) * bw + Math.floor(x / kBlock)) * 3;
      means[b] += rgba[p];
      means[b + 1] += rgba[p + 1];
      means[b + 2] += rgba[p + 2];
    }
  for (let i = 0; i < means.length; ++i) means[i] /= kBlock * kBlock;
  return {bw, bh, means};
}

// {share: blocks that differ / all blocks, worst: the largest block difference,
//  meanAbs: mean absolute difference of all pixels' channels}.
export function compareFrames(a, b, width, height) {
  const ma = blockMeans(a, width, height), mb = blockMeans(b, width, height);
  let differing = 0, worst = 0;
  for (let i = 0; i < ma.bw * ma.bh; ++i) {
    let d = 0;
    for (let c = 0; c < 3; ++c) d = Math.max(d, Math.abs(ma.means[3 * i + c] - mb.means[3 * i + c]));
    worst = Math.max(worst, d);
    if (d > kBlockTolerance) ++differing;
  }
  let sum = 0;
  for (let p = 0; p < width * height * 4; p += 4)
    for (let c = 0; c < 3; ++c) sum += Math.abs(a[p + c] - b[p + c]);
  return {share: differing / (ma.bw * ma.bh), worst, meanAbs: sum / (width * height * 3)};
}

export function matches(result) { return result.share <= kMaxDifferingBlocks && result.meanAbs <= kMaxMeanAbs; }
