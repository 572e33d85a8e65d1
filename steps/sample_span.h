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
typedef int8_t Bytes __attribute__((vector_size(16)));
constexpr int kLanes = 8;

// Each lane all ones where the sample lies in the span, else zero.
inline Lanes InSpan(const uint16_t *p, SampleSpan span) {
  Lanes v;
  memcpy(&v, p, sizeof v);
  const int16_t lo = static_cast<int16_t>(span.lo);
  const int16_t top = static_cast<int16_t>(span.width ^ 0x8000);
  const Lanes offset = (v - lo) ^ static_cast<int16_t>(-0x8000);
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

// True when some of the kSpanBlock samples at a or at b lies in the span.
inline bool BlockPairMayHold(const uint16_t *a, const uint16_t *b, SampleSpan span) {
  using namespace sample_span;
  return Any(InSpan(a, span) | InSpan(a + kLanes, span) | InSpan(b, span) | InSpan(b + kLanes, span));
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

// Calls scan(from, to) over the columns 0 to n - 1 in ascending order: once
// per block of kSpanBlock columns for which mayHold(from) is true, and once
// for the columns after the last whole block.
template <class MayHold, class Scan>
void ScanCandidateBlocks(int n, MayHold mayHold, Scan scan) {
  int c = 0;
  for (; c + kSpanBlock <= n; c += kSpanBlock)
    if (mayHold(c)) scan(c, c + kSpanBlock);
  if (c < n) scan(c, n);
}
