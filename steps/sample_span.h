// A quick pre-test of the slice scans: the span of sample values a range
// table selects.  A block of samples of which none lies in the span holds
// no selected sample, which a vector comparison tells far faster than one
// table look-up per sample; most of a slice is usually background outside
// the span, or, in 8-bit slices scanned for a value above 255, all of it.
// When the table selects every value of its span (a single range, the usual
// case), the comparison is the selection itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Every selected value v has lo <= v <= lo + width; dense when every value
// between is selected too.  With nothing selected the span is the single
// value 65535, not dense, whose look-ups then find nothing.
struct SampleSpan {
  uint16_t lo, width;
  bool dense;
};

// The span of a 65536-entry range table.
inline SampleSpan SelectedSpan(const unsigned char *table) {
  int lo = 0, hi = 65535;
  while (lo < 65535 && table[lo] == 0) ++lo;
  while (hi > lo && table[hi] == 0) --hi;
  bool dense = table[lo] != 0;
  for (int v = lo; dense && v <= hi; ++v) dense = table[v] != 0;
  return {static_cast<uint16_t>(lo), static_cast<uint16_t>(hi - lo), dense};
}

// Samples per block of the pre-test.
constexpr int kSpanBlock = 16;

namespace sample_span {

// Eight samples in one 128-bit vector.  The comparison is signed, which the
// baseline vector instructions have: flipping the top bit of both sides
// turns the unsigned order of the samples' offsets from lo into it.
typedef int16_t Lanes __attribute__((vector_size(16)));
typedef uint16_t Offsets __attribute__((vector_size(16)));
typedef int8_t Bytes __attribute__((vector_size(16)));
constexpr int kLanes = 8;

// Each lane all ones where the sample lies in the span, else zero.
inline Lanes InSpan(const uint16_t *p, SampleSpan span) {
  Offsets v;
  memcpy(&v, p, sizeof v);
  // Offsets from lo wrap around, as unsigned lanes do.
  const Offsets flipped = (v - span.lo) ^ static_cast<uint16_t>(0x8000);
  Lanes offset;
  memcpy(&offset, &flipped, sizeof offset);
  const int16_t top = static_cast<int16_t>(span.width ^ 0x8000);
  return static_cast<Lanes>(offset <= top);
}

inline bool Any(Lanes m) {
  uint64_t w[2];
  memcpy(w, &m, sizeof m);
  return (w[0] | w[1]) != 0;
}

}  // namespace sample_span

// True when some of the kSpanBlock samples at p lies in the span.
inline bool BlockMayHold(const uint16_t *p, SampleSpan span) {
  using namespace sample_span;
  return Any(InSpan(p, span) | InSpan(p + kLanes, span));
}

// For a dense span: out[i] = 1 where sample p[i] of the block is selected,
// else 0, for the kSpanBlock samples at p.
inline void SpanBytes(const uint16_t *p, SampleSpan span, unsigned char *out) {
  using namespace sample_span;
  const Lanes a = InSpan(p, span), b = InSpan(p + kLanes, span);
  // Every lane is 0 or all ones, so either of its bytes tells it.
  Bytes x, y;
  memcpy(&x, &a, sizeof x);
  memcpy(&y, &b, sizeof y);
#if defined(__clang__)
  const Bytes low =
      __builtin_shufflevector(x, y, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
#else
  const Bytes even = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30};
  const Bytes low = __builtin_shuffle(x, y, even);
#endif
  const Bytes one = low & 1;
  memcpy(out, &one, sizeof one);
}

// Blocks of a row of n samples, a part block at its end included.
inline int SpanBlocks(int n) { return (n + kSpanBlock - 1) / kSpanBlock; }

// flags[b] = 1 when block b of the n samples at row may hold a selected
// sample, else 0, for the SpanBlocks(n) blocks; a part block at the end is
// always flagged.
inline void FlagBlocks(const uint16_t *row, int n, SampleSpan span, unsigned char *flags) {
  int b = 0;
  for (; (b + 1) * kSpanBlock <= n; ++b) flags[b] = BlockMayHold(row + b * kSpanBlock, span);
  if (b * kSpanBlock < n) flags[b] = 1;
}

// Calls scan(from, to), in ascending order, for the columns of every block
// of a row of n samples that is flagged in a or in b.  Eight flags at a
// time are passed over while all are clear.
template <class Scan>
void ScanFlaggedBlocks(int n, const unsigned char *a, const unsigned char *b, Scan scan) {
  const int blocks = SpanBlocks(n);
  int k = 0;
  while (k < blocks) {
    if (k + 8 <= blocks) {
      uint64_t x, y;
      memcpy(&x, a + k, sizeof x);
      memcpy(&y, b + k, sizeof y);
      if ((x | y) == 0) {
        k += 8;
        continue;
      }
    }
    const int end = k + 8 < blocks ? k + 8 : blocks;
    for (; k < end; ++k) {
      if ((a[k] | b[k]) == 0) continue;
      const int from = k * kSpanBlock;
      scan(from, from + kSpanBlock < n ? from + kSpanBlock : n);
    }
  }
}
