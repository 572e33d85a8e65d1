// TIFF reader: the first image of a file, one sample per pixel of 1 to 16
// bits, in strips that are uncompressed, LZW or PackBits, with an optional
// horizontal predictor and either fill order.  Samples come back raw.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imaging.h"

namespace {
namespace reader {

// ---------------------------------------------------------------------------
// Messages.  Every failure names the file and ends the process.

const char *Path;

[[noreturn]] void Error(const char *message) {
  fprintf(stderr, "%s : %s\n", Path, message);
  exit(1);
}

void Warning(const char *text) { fprintf(stderr, "%s : %s (warning).\n", Path, text); }

// ---------------------------------------------------------------------------
// Raw input.  The file is read through one buffer; a seek that lands inside
// the buffered window costs nothing, which keeps the per-field directory scans
// cheap.  The first read after a seek is small and each following one twice
// as large, up to the whole buffer: a header or a directory takes a page,
// not the strips around it, while a strip soon comes in large reads.

FILE *file;
off_t fileSize;
unsigned char inbuf[1 << 16];
size_t inpos, inlen;
constexpr size_t kFirstRead = 4096;
size_t readSize = kFirstRead;  // bytes the next refill asks for
off_t inbase;  // file offset of inbuf[0]

// Only a regular file can hold an image.  It is opened without blocking, so
// that a FIFO or a device named as an image is refused at once instead of
// waiting for a writer; refused like a missing file, since it cannot be read.
void Open(const char *path) {
  int fd = open(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) Error("file not found.");
  struct stat status;
  int flags = -1;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || (flags = fcntl(fd, F_GETFL)) == -1 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1 || (file = fdopen(fd, "rb")) == nullptr) {
    close(fd);
    Error("file not found.");
  }
  fileSize = status.st_size;
}

// The next bytes of the file into the buffer; returns how many came.
size_t ReadBuffer() {
  inbase += static_cast<off_t>(inlen);
  inpos = 0;
  inlen = fread(inbuf, 1, readSize, file);
  if (readSize < sizeof inbuf) readSize *= 2;
  return inlen;
}

void Refill() {
  if (ReadBuffer() == 0) Error("unexpected end of file.");
}

void Seek(uint32_t offset) {
  off_t target = offset;
  if (target >= inbase && target < inbase + static_cast<off_t>(inlen)) {
    inpos = static_cast<size_t>(target - inbase);
    return;
  }
  if (fseeko(file, target, SEEK_SET) != 0) Error("unexpected end of file.");
  inbase = target;
  inpos = inlen = 0;
  readSize = kFirstRead;
}

unsigned GetChar() {
  if (inpos == inlen) Refill();
  return inbuf[inpos++];
}

// Copies n raw bytes of the file to dst.  What the buffer does not hold of a
// long block goes straight from the file to dst.
void GetBlock(unsigned char *dst, size_t n) {
  while (n > 0) {
    if (inpos == inlen) {
      if (n >= sizeof inbuf) {
        inbase += static_cast<off_t>(inlen);
        inpos = inlen = 0;
        size_t got = fread(dst, 1, n, file);
        inbase += static_cast<off_t>(got);
        if (got < n) Error("unexpected end of file.");
        return;
      }
      Refill();
    }
    size_t k = inlen - inpos < n ? inlen - inpos : n;
    memcpy(dst, inbuf + inpos, k);
    inpos += k;
    dst += k;
    n -= k;
  }
}

// As GetBlock, but returns how many bytes the file still had.
size_t TryGetBlock(unsigned char *dst, size_t n) {
  size_t done = 0;
  while (done < n) {
    if (inpos == inlen && ReadBuffer() == 0) break;
    size_t k = inlen - inpos < n - done ? inlen - inpos : n - done;
    memcpy(dst + done, inbuf + inpos, k);
    inpos += k;
    done += k;
  }
  return done;
}

unsigned Get2I() { unsigned lo = GetChar(); return lo | GetChar() << 8; }
unsigned Get2M() { unsigned hi = GetChar(); return hi << 8 | GetChar(); }
uint32_t Get4I() { uint32_t lo = Get2I(); return lo | static_cast<uint32_t>(Get2I()) << 16; }
uint32_t Get4M() { uint32_t hi = Get2M(); return hi << 16 | Get2M(); }

unsigned (*Get2)();
uint32_t (*Get4)();
bool bigEndian;

// ---------------------------------------------------------------------------
// Fill order: every raw strip byte passes through one of these tables.

struct BitTables {
  unsigned char bitN[256], bitR[256];
  BitTables() {
    for (int v = 0; v < 256; ++v) {
      int r = 0;
      for (int b = 0; b < 8; ++b)
        if (v & 1 << b) r |= 0x80 >> b;
      bitN[v] = static_cast<unsigned char>(v);
      bitR[v] = static_cast<unsigned char>(r);
    }
  }
};
const BitTables tables;
const unsigned char *byte = tables.bitN;

// Raw bytes left in the current strip, shared by every strip decoder.
uint32_t bytes;

unsigned GetRaw() { return byte[GetChar()]; }

// n raw strip bytes through the fill-order table; the caller has checked
// that the strip holds them.
void GetRawBlock(unsigned char *dst, size_t n) {
  GetBlock(dst, n);
  if (byte != tables.bitN)
    for (size_t i = 0; i < n; ++i) dst[i] = byte[dst[i]];
  bytes -= static_cast<uint32_t>(n);
}

// ---------------------------------------------------------------------------
// Strip decoders.  Decode hands out the next n decoded bytes of the strip in
// one call, in scratch (room for n bytes) or in a buffer of its own, valid
// until the next call; it fails exactly where a byte-at-a-time decoder would,
// when it needs a raw byte and the strip has none left.  Most bounds the
// decoded bytes that raw bytes of a strip can possibly give.

struct StripDecoder {
  void (*Init)(uint32_t offset, uint32_t count);
  const unsigned char *(*Decode)(unsigned char *scratch, size_t n);
  void (*Term)();
  uint64_t (*Most)(uint64_t raw);
};

// Uncompressed strips.

void InitNICDecode(uint32_t offset, uint32_t count) {
  Seek(offset);
  bytes = count;
}

const unsigned char *NICDecode(unsigned char *scratch, size_t n) {
  if (byte == tables.bitN && bytes >= n && inlen - inpos >= n) {
    // Already buffered: handed out where it is.
    const unsigned char *p = inbuf + inpos;
    inpos += n;
    bytes -= static_cast<uint32_t>(n);
    return p;
  }
  size_t have = bytes < n ? bytes : n;
  GetRawBlock(scratch, have);
  if (have < n) Error("too few codes.");
  return scratch;
}

void TermNICDecode() {
  if (bytes != 0) Warning("too many codes");
}

uint64_t MostNIC(uint64_t raw) { return raw; }

// PackBits.  MPBlen > 0: literals still due; < 0: copies of MPBrep still due.

int MPBlen;
unsigned MPBrep;

void InitMPBDecode(uint32_t offset, uint32_t count) {
  Seek(offset);
  bytes = count;
  MPBlen = 0;
}

unsigned MPBGetCode() {
  if (bytes == 0) Error("MPB too few codes.");
  --bytes;
  return GetRaw();
}

const unsigned char *MPBDecode(unsigned char *scratch, size_t n) {
  unsigned char *dst = scratch;
  while (n > 0) {
    if (MPBlen > 0) {
      size_t k = static_cast<size_t>(MPBlen) < n ? static_cast<size_t>(MPBlen) : n;
      size_t have = bytes < k ? bytes : k;
      GetRawBlock(dst, have);
      if (have < k) Error("MPB too few codes.");
      MPBlen -= static_cast<int>(k);
      dst += k;
      n -= k;
    } else if (MPBlen < 0) {
      size_t k = static_cast<size_t>(-MPBlen) < n ? static_cast<size_t>(-MPBlen) : n;
      memset(dst, static_cast<int>(MPBrep), k);
      MPBlen += static_cast<int>(k);
      dst += k;
      n -= k;
    } else {
      unsigned header;
      do header = MPBGetCode(); while (header == 128);
      if (header < 128) {
        MPBlen = static_cast<int>(header) + 1;
      } else {
        MPBrep = MPBGetCode();
        MPBlen = static_cast<int>(header) - 257;
      }
    }
  }
  return scratch;
}

void TermMPBDecode() {
  if (MPBlen != 0)
    Warning("MPB too many data");
  else if (bytes != 0)
    Warning("MPB too many code");
}

// A repeat run gives at most 128 bytes for its 2 raw bytes; literals give
// fewer bytes than they take.
uint64_t MostMPB(uint64_t raw) { return 64 * raw; }

// LZW with 9- to 12-bit codes, most significant bit first, early width change.
//
// Strings are decoded into LZWout, a window over the strip's decoded bytes,
// from which the caller's bytes are handed out.  Every code of the table
// remembers where in the window its string stands, so a known string is one
// copy, in 16-byte chunks that may run past its end (the next string
// overwrites what they leave).  The 256 one-byte strings sit in front of the
// window, so literals take the same path.  A string that has slid out of the
// window is expanded by following its prefix chain back from its last byte.
//
// Codes come from a 64-bit bit buffer, the next bit at the top, refilled with
// 8 raw bytes at once while the strip and the input buffer hold 8 more;
// whole bytes in the bit buffer count as raw bytes not yet read, so every
// message comes where a decoder that reads a byte only when a code needs it
// gives it.

constexpr unsigned kClear = 256, kEOI = 257, kCodes = 4096;
constexpr size_t kLongest = 3839;  // code 4095 after 3838 one-byte extensions of a byte
constexpr size_t kChunk = 16;
constexpr size_t kLiterals = 256 + kChunk;  // window index of the first decoded byte
constexpr size_t kWindow = kLiterals + (size_t{1} << 20);
static_assert(kWindow <= size_t{1} << 24, "window indices take 24 bits of a table entry");
constexpr size_t kKeep = size_t{1} << 16;     // bytes kept behind when the window slides
constexpr size_t kDirect = size_t{1} << 18;   // longest request handed out in place
constexpr size_t kRoom = kLongest + kChunk;   // room one more string needs

// A table entry: the string's length (bits 0-11, 0 for a code that takes the
// slow path: Clear, EOI or one whose string has slid out), prefix code
// (12-23), first byte (24-31), last byte (32-39) and window index (40-63).
// Entries from the next free code on are stale and never looked at.  The
// first byte is at hand so that the next entry does not wait for the
// string's copy to land before it can read it back.
constexpr int kPosShift = 40;
uint64_t Entry(size_t pos, unsigned first, unsigned length, unsigned head, unsigned tail) {
  return uint64_t{length} | uint64_t{head} << 12 | uint64_t{first} << 24 | uint64_t{tail} << 32 |
         static_cast<uint64_t>(pos) << kPosShift;
}
size_t PosOf(uint64_t e) { return static_cast<size_t>(e >> kPosShift); }
unsigned LengthOf(uint64_t e) { return static_cast<unsigned>(e) & 0xFFF; }
unsigned HeadOf(uint64_t e) { return static_cast<unsigned>(e >> 12) & 0xFFF; }
unsigned FirstOf(uint64_t e) { return static_cast<unsigned>(e >> 24) & 0xFF; }
unsigned TailOf(uint64_t e) { return static_cast<unsigned>(e >> 32) & 0xFF; }

unsigned char LZWout[kWindow];
uint64_t LZWTab[kCodes];

struct LZWLiterals {
  LZWLiterals() {
    for (unsigned c = 0; c < 256; ++c) {
      LZWout[c] = static_cast<unsigned char>(c);
      LZWTab[c] = Entry(c, c, 1, 0, c);
    }
  }
};
const LZWLiterals literals;

uint64_t LZWbits;  // bit buffer, the next code's first bit at bit 63
int LZWcount;      // bits held in LZWbits
unsigned LZWlen, LZWlimit;  // code width; the next free code at which it grows
unsigned LZWfree = 258;     // the next free code, 258 to 4096
unsigned LZWold;            // the previous code; Clear at the start and after a Clear
unsigned LZWoldLen;         // length of the previous string
size_t LZWprev;             // window index of the previous string
size_t LZWend, LZWnext;     // bytes decoded into LZWout, bytes handed out

// A new table: codes from 258 on are undefined again; what their entries
// still hold is never read before they are defined anew.
void LZWReset() {
  LZWfree = 258;
  LZWlen = 9;
  LZWlimit = 511;
  LZWold = kClear;
}

// The code width grows once codes 510, 1022 and 2046 have been defined.
void LZWGrow(unsigned &len, unsigned &limit) {
  ++len;
  limit = len == 12 ? kCodes : 2 * limit + 1;
}

void InitLZWDecode(uint32_t offset, uint32_t count) {
  Seek(offset);
  bytes = count;
  LZWbits = 0;
  LZWcount = 0;
  LZWReset();
  LZWend = LZWnext = kLiterals;
}

// The next raw strip byte into the bit buffer; the strip has one.
void LZWTakeByte() {
  LZWbits |= uint64_t{GetRaw()} << (56 - LZWcount);
  --bytes;
  LZWcount += 8;
}

unsigned LZWGetCode() {
  while (LZWcount < static_cast<int>(LZWlen)) {
    if (bytes == 0) Error("LZW too few codes.");
    LZWTakeByte();
  }
  unsigned code = static_cast<unsigned>(LZWbits >> (64 - LZWlen));
  LZWbits <<= LZWlen;
  LZWcount -= static_cast<int>(LZWlen);
  return code;
}

void Copy16(unsigned char *dst, const unsigned char *src) {
  unsigned char t[kChunk];
  memcpy(t, src, kChunk);
  memcpy(dst, t, kChunk);
}

// The string at src, length bytes, to dst, which lies behind it; writes up
// to kChunk - 1 bytes past the end.
void CopyString(unsigned char *dst, const unsigned char *src, unsigned length) {
  Copy16(dst, src);
  for (unsigned i = kChunk; i < length; i += kChunk) Copy16(dst + i, src + i);
}

// Writes the string of code to out by its prefix chain; returns its length.
unsigned LZWExpand(unsigned code, unsigned char *out) {
  unsigned length = 1;
  for (unsigned c = code; c > kEOI; c = HeadOf(LZWTab[c])) ++length;
  unsigned char *p = out + length;
  unsigned c = code;
  for (; c > kEOI; c = HeadOf(LZWTab[c])) *--p = static_cast<unsigned char>(TailOf(LZWTab[c]));
  *--p = static_cast<unsigned char>(c);
  return length;
}

// Decodes the next code, whatever it is, and appends its string to LZWout.
void LZWStep() {
  unsigned code;
  for (;;) {
    code = LZWGetCode();
    if (code == kEOI) Error("LZW unexpected end of code.");
    if (code != kClear) break;
    LZWReset();
  }
  unsigned char *out = LZWout + LZWend;
  if (LZWold == kClear) {
    if (code > 255) Error("LZW bad code after clear code.");
    *out = static_cast<unsigned char>(code);
    LZWold = code;
    LZWoldLen = 1;
    LZWprev = LZWend++;
    return;
  }
  if (LZWfree == kCodes) Error("LZW missing clear code.");
  if (code > LZWfree) Error("LZW bad code.");
  unsigned length;
  if (code == LZWfree) {
    // The code being defined: the previous string and its own first byte.
    length = LZWoldLen + 1;
    CopyString(out, LZWout + LZWprev, LZWoldLen);
    out[LZWoldLen] = LZWout[LZWprev];
  } else {
    const uint64_t e = LZWTab[code];
    length = LengthOf(e);
    if (length != 0) {
      CopyString(out, LZWout + PosOf(e), length);
    } else {
      length = LZWExpand(code, out);
      LZWTab[code] = Entry(LZWend, FirstOf(e), length, HeadOf(e), TailOf(e));
    }
  }
  LZWTab[LZWfree] = Entry(LZWprev, LZWout[LZWprev], LZWoldLen + 1, LZWold, *out);
  if (++LZWfree == LZWlimit && LZWlen < 12) LZWGrow(LZWlen, LZWlimit);
  LZWold = code;
  LZWoldLen = length;
  LZWprev = LZWend;
  LZWend += length;
}

uint64_t Load64(const unsigned char *p) {
  uint64_t v;
  memcpy(&v, p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

// Each byte's bits reversed, for fill order 2.
uint64_t ReverseBits(uint64_t v) {
  v = (v >> 1 & 0x5555555555555555u) | (v & 0x5555555555555555u) << 1;
  v = (v >> 2 & 0x3333333333333333u) | (v & 0x3333333333333333u) << 2;
  return (v >> 4 & 0x0F0F0F0F0F0F0F0Fu) | (v & 0x0F0F0F0F0F0F0F0Fu) << 4;
}

// Decodes known codes until the window holds target bytes or has no room for
// another string; leaves everything else (Clear, EOI, the code being defined,
// bad codes, a full table, the last bytes of the buffer or of the strip) to
// LZWStep.  The entry the next code will define is kept built but for its last
// byte: it takes the current string's window index, first byte and length
// (plus one) straight from the current code's entry.
template <bool reversed>
void LZWRunAs(size_t target) {
  constexpr uint64_t kFirstLength = uint64_t{0xFF} << 24 | 0xFFF;
  uint64_t bits = LZWbits;
  int count = LZWcount;
  const unsigned char *in = inbuf + inpos;
  const unsigned char *const in0 = in;
  const unsigned char *const inStop = in + (inlen - inpos < bytes ? inlen - inpos : bytes);
  unsigned next = LZWfree, len = LZWlen, limit = LZWlimit, shift = 64 - len;
  unsigned char *const base = LZWout;
  uint64_t pending = Entry(LZWprev, base[LZWprev], LZWoldLen + 1, LZWold, 0);
  size_t end = LZWend;
  const size_t stop = target < kWindow - kRoom ? target : kWindow - kRoom;
  // One known code; false where the run has to stop in front of it or after it.
  const auto step = [&]() {
    const unsigned code = static_cast<unsigned>(bits >> shift);
    // Every code of the width indexes the table, so the entry can be loaded
    // before the code is known to be defined; one branch leaves for both.
    const uint64_t e = LZWTab[code];
    const unsigned length = LengthOf(e);
    if ((code >= next) | (length == 0)) return false;
    bits <<= len;
    count -= static_cast<int>(len);
    CopyString(base + end, base + PosOf(e), length);
    LZWTab[next] = pending | (e << 8 & uint64_t{0xFF} << 32);
    pending = (static_cast<uint64_t>(end) << kPosShift | (e & kFirstLength)) + 1 + (uint64_t{code} << 12);
    end += length;
    if (++next == limit) {
      if (len == 12) return false;
      LZWGrow(len, limit);
      shift = 64 - len;
    }
    return end < stop;
  };
  // A refill leaves at least 56 bits, enough for four codes without a look
  // at the count; near the end of the buffer or the strip, one at a time.
  while (end < stop) {
    if (inStop - in >= 8) {
      uint64_t v = Load64(in);
      if (reversed) v = ReverseBits(v);
      bits |= v >> count;
      const unsigned k = static_cast<unsigned>(63 - count) >> 3;
      in += k;
      count += static_cast<int>(8 * k);
      bits &= ~uint64_t{0} << (64 - count);
      if (!step() || !step() || !step() || !step()) break;
    } else if (count < 12 || !step()) {
      break;
    }
  }
  LZWbits = bits;
  LZWcount = count;
  inpos = static_cast<size_t>(in - inbuf);
  bytes -= static_cast<uint32_t>(in - in0);
  LZWfree = next;
  LZWlen = len;
  LZWlimit = limit;
  LZWold = HeadOf(pending);
  LZWoldLen = LengthOf(pending) - 1;
  LZWprev = PosOf(pending);
  LZWend = end;
}

void LZWRun(size_t target) {
  if (LZWold == kClear || LZWfree == kCodes) return;
  if (byte != tables.bitN)
    LZWRunAs<true>(target);
  else
    LZWRunAs<false>(target);
}

// Keeps the bytes not yet handed out and the latest kKeep bytes; the strings
// of codes that fall out of the window take the slow path from now on.
void LZWSlide() {
  size_t from = LZWend - kKeep;
  if (LZWnext < from) from = LZWnext;
  const size_t delta = from - kLiterals;
  memmove(LZWout + kLiterals, LZWout + from, LZWend - from);
  for (unsigned c = 258; c < LZWfree; ++c) {
    const uint64_t e = LZWTab[c];
    if (LengthOf(e) == 0) continue;
    LZWTab[c] = PosOf(e) >= from ? e - (static_cast<uint64_t>(delta) << kPosShift) : e & ~uint64_t{0xFFF};
  }
  LZWprev -= delta;
  LZWend -= delta;
  LZWnext -= delta;
}

// The next n <= kDirect decoded bytes, in the window.
const unsigned char *LZWGet(size_t n) {
  while (LZWend - LZWnext < n) {
    if (LZWend + kRoom > kWindow) LZWSlide();
    LZWRun(LZWnext + n);
    if (LZWend - LZWnext < n && LZWend + kRoom <= kWindow) LZWStep();
  }
  const unsigned char *p = LZWout + LZWnext;
  LZWnext += n;
  return p;
}

const unsigned char *LZWDecode(unsigned char *scratch, size_t n) {
  if (n <= kDirect) return LZWGet(n);
  for (size_t done = 0; done < n;) {
    size_t k = n - done < kDirect ? n - done : kDirect;
    memcpy(scratch + done, LZWGet(k), k);
    done += k;
  }
  return scratch;
}

void TermLZWDecode() {
  if (LZWnext < LZWend) {
    Warning("LZW too many data");
    return;
  }
  // One more code, where running out of raw bytes is no error.  Writers
  // clear a table that the strip's last string filled before they end it,
  // so a Clear here is passed over, as in the middle of a strip.
  unsigned code = 0;
  for (;;) {
    while (LZWcount < static_cast<int>(LZWlen) && bytes > 0) LZWTakeByte();
    if (LZWcount < static_cast<int>(LZWlen)) break;
    code = static_cast<unsigned>(LZWbits >> (64 - LZWlen));
    if (code != kClear) break;
    LZWbits <<= LZWlen;
    LZWcount -= static_cast<int>(LZWlen);
    LZWlen = 9;
  }
  // Bits behind the code; negative when the strip ends inside it.
  const int after = LZWcount - static_cast<int>(LZWlen);
  if (after >= 0 && (bytes > 0 || after >= 8)) {
    Warning("LZW too many code");
    return;
  }
  if (after >= 0 && code == kEOI) return;
  // EOI written one bit narrower than the current width is accepted too.
  if (after >= -1 && (LZWbits >> (65 - LZWlen)) == kEOI) return;
  Warning("LZW missing end of code");
}

// Every code takes at least 9 bits and gives at most the longest string.
uint64_t MostLZW(uint64_t raw) { return kLongest * (raw * 8 / 9); }

const StripDecoder NIC = {InitNICDecode, NICDecode, TermNICDecode, MostNIC};
const StripDecoder MPB = {InitMPBDecode, MPBDecode, TermMPBDecode, MostMPB};
const StripDecoder LZW = {InitLZWDecode, LZWDecode, TermLZWDecode, MostLZW};

// ---------------------------------------------------------------------------
// Directory.  Each lookup scans the entries from the start, so the first of
// duplicated tags counts.

enum { kASCII = 2, kSHORT = 3, kLONG = 4 };

// The field type of the first entry with tag, the stream at its count; 0 when
// there is none.
unsigned GetIFD(uint32_t ifd, unsigned tag) {
  Seek(ifd);
  unsigned n = Get2();
  for (unsigned i = 0; i < n; ++i) {
    unsigned t = Get2();
    if (t == tag) return Get2();
    for (int k = 0; k < 10; ++k) GetChar();
  }
  return 0;
}

// A SHORT or LONG value of count 1, else the default.
uint32_t GetIFD4(uint32_t ifd, unsigned tag, uint32_t value) {
  unsigned type = GetIFD(ifd, tag);
  if (type != kSHORT && type != kLONG) return value;
  if (Get4() != 1) return value;
  return type == kSHORT ? Get2() : Get4();
}

// A SHORT value of count 1, else the default.
uint32_t GetIFD3(uint32_t ifd, unsigned tag, uint32_t value) {
  if (GetIFD(ifd, tag) != kSHORT) return value;
  if (Get4() != 1) return value;
  return Get2();
}

[[noreturn]] void StripError(const char *format, const char *what) {
  char message[64];
  snprintf(message, sizeof message, format, what);
  Error(message);
}

// The n values of a strip array.  Its count, and for an array outside the
// entry its extent, are checked before it is allocated, so that a count the
// file cannot hold costs nothing.
uint32_t *GetStrip(uint32_t ifd, unsigned tag, uint32_t n, const char *what) {
  unsigned type = GetIFD(ifd, tag);
  if (type != kSHORT && type != kLONG) StripError("missing strip %s.", what);
  if (Get4() != n) StripError("bad number of strip %s.", what);
  bool inEntry = type == kSHORT ? n <= 2 : n == 1;
  if (!inEntry) {
    uint32_t at = Get4();
    if (uint64_t{at} + uint64_t{n} * (type == kSHORT ? 2 : 4) > static_cast<uint64_t>(fileSize))
      Error("unexpected end of file.");
    Seek(at);
  }
  uint32_t *values = static_cast<uint32_t *>(malloc(static_cast<size_t>(n) * sizeof(uint32_t)));
  if (values == nullptr) StripError("no allocatable memory for strip %s.", what);
  for (uint32_t i = 0; i < n; ++i) values[i] = type == kSHORT ? Get2() : Get4();
  return values;
}

// ---------------------------------------------------------------------------
// Samples.

unsigned char *rowBuffer;
size_t rowBufferSize;
constexpr size_t kRowBufferLeast = size_t{1} << 16;

struct Strips {
  const StripDecoder *decoder;
  uint32_t *offsets, *counts;  // malloc'd; freed by whoever holds the record
  uint32_t number, rowsPerStrip, height;
  uint64_t rowBytes;
};

// Decoded bytes that strip s must give.
uint64_t Needed(const Strips &s, uint32_t strip) {
  uint64_t first = uint64_t{strip} * s.rowsPerStrip;
  uint64_t rows = s.height - first < s.rowsPerStrip ? s.height - first : s.rowsPerStrip;
  return rows * s.rowBytes;
}

// Decodes strips 0 to last and drops their bytes.
void DecodeStrips(const Strips &s, uint32_t last) {
  static unsigned char scratch[1 << 16];
  for (uint32_t strip = 0; strip <= last; ++strip) {
    s.decoder->Init(s.offsets[strip], s.counts[strip]);
    for (uint64_t left = Needed(s, strip); left > 0;) {
      size_t k = left < sizeof scratch ? static_cast<size_t>(left) : sizeof scratch;
      s.decoder->Decode(scratch, k);
      left -= k;
    }
    s.decoder->Term();
  }
}

// A strip's raw bytes, clipped to the end of the file, bound what it can
// give.  An image whose strips cannot give its samples ends before its rows
// are allocated, with the message that reading it gives: its strips are
// decoded up to the first that falls short, which fails at the latest there.
void CheckStripsHoldTheImage(const Strips &s) {
  for (uint32_t strip = 0; strip < s.number; ++strip) {
    const uint64_t offset = s.offsets[strip];
    const uint64_t size = static_cast<uint64_t>(fileSize);
    const uint64_t raw = offset >= size ? 0 : s.counts[strip] < size - offset ? s.counts[strip] : size - offset;
    if (s.decoder->Most(raw) < Needed(s, strip)) {
      DecodeStrips(s, strip);
      return;
    }
  }
}

void UnpackRow(const unsigned char *src, uint16_t *row, uint32_t width, unsigned bits) {
  if (bits == 8) {
    for (uint32_t k = 0; k < width; ++k) row[k] = src[k];
  } else if (bits == 16) {
    if (bigEndian)
      for (uint32_t k = 0; k < width; ++k) row[k] = static_cast<uint16_t>(src[2 * k] << 8 | src[2 * k + 1]);
    else
      for (uint32_t k = 0; k < width; ++k) row[k] = static_cast<uint16_t>(src[2 * k + 1] << 8 | src[2 * k]);
  } else {
    // One bit stream per row, most significant bit first.
    const unsigned mask = (1u << bits) - 1;
    uint32_t acc = 0;
    unsigned have = 0;
    for (uint32_t k = 0; k < width; ++k) {
      while (have < bits) {
        acc = acc << 8 | *src++;
        have += 8;
      }
      have -= bits;
      row[k] = static_cast<uint16_t>((acc >> have) & mask);
    }
  }
}

uint16_t *NewRow(uint32_t width) {
  uint16_t *row = static_cast<uint16_t *>(malloc(static_cast<size_t>(width) * sizeof(uint16_t)));
  if (row == nullptr) Error("no allocatable memory for cell.");
  return row;
}

// The byte order and the magic number; returns the offset of the first
// image file directory.
uint32_t ReadHeader() {
  inpos = inlen = 0;
  inbase = 0;
  readSize = kFirstRead;
  byte = tables.bitN;
  unsigned order = GetChar();
  if (order == 'I') {
    Get2 = Get2I;
    Get4 = Get4I;
  } else if (order == 'M') {
    Get2 = Get2M;
    Get4 = Get4M;
  } else {
    Error("bad magic number.");
  }
  bigEndian = order == 'M';
  if (GetChar() != order || Get2() != 42) Error("bad magic number.");
  uint32_t ifd = Get4();
  if (ifd == 0) Error("no image file directory.");
  return ifd;
}

// The image description, or null when there is none.
char *ReadDescription(uint32_t ifd) {
  if (GetIFD(ifd, 270) != kASCII) return nullptr;
  uint32_t n = Get4();
  if (n > 4) Seek(Get4());
  char *text = static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
  if (text == nullptr) Error("no allocatable memory for image description.");
  if (TryGetBlock(reinterpret_cast<unsigned char *>(text), n) != n) Error("missing image description.");
  text[n] = '\0';
  return text;
}

// How the samples are stored, from the fields that say it.
struct SampleLayout {
  const StripDecoder *decoder;
  uint32_t rowsPerStrip, predictor;
};

SampleLayout ReadSampleLayout(uint32_t ifd, uint32_t h) {
  SampleLayout l;
  switch (GetIFD3(ifd, 259, 1)) {
    case 1: l.decoder = &NIC; break;
    case 5: l.decoder = &LZW; break;
    case 32773: l.decoder = &MPB; break;
    default: Error("unknown image compression method.");
  }
  uint32_t photometric = GetIFD3(ifd, 262, 65535);
  if (photometric != 0 && photometric != 1 && photometric != 3 && photometric != 4)
    Error("bad photometric interpretation.");
  switch (GetIFD3(ifd, 266, 1)) {
    case 1: byte = tables.bitN; break;
    case 2: byte = tables.bitR; break;
    default: Error("unknown fill order.");
  }
  if (GetIFD3(ifd, 277, 1) != 1) Error("bad samples per pixel.");
  l.rowsPerStrip = GetIFD4(ifd, 278, h);
  if (l.rowsPerStrip > h) l.rowsPerStrip = h;
  if (l.rowsPerStrip == 0) Error("bad rows per strip.");
  if (GetIFD3(ifd, 284, 1) != 1) Error("bad planar configuration.");
  l.predictor = GetIFD3(ifd, 317, 1);
  if (l.predictor != 1 && l.predictor != 2) Error("unknown differencing predictor.");
  return l;
}

// Everything a read checks before it allocates the rows: the layout, the
// strip arrays, and that the strips can give every sample.  No memory is
// taken for rows that the strips cannot fill: a small file that claims a
// huge image ends with its strip's message at once.  The arrays are the
// caller's to free.
struct CheckedStrips {
  Strips strips;
  uint32_t predictor;
};

CheckedStrips CheckStrips(uint32_t ifd, uint32_t w, uint32_t h, uint32_t bits) {
  const SampleLayout layout = ReadSampleLayout(ifd, h);
  const uint32_t rowsPerStrip = layout.rowsPerStrip;
  const uint32_t number = static_cast<uint32_t>((uint64_t{h} + rowsPerStrip - 1) / rowsPerStrip);
  uint32_t *offsets = GetStrip(ifd, 273, number, "offset");
  uint32_t *counts = GetStrip(ifd, 279, number, "bytes count");
  const Strips s = {layout.decoder, offsets, counts, number, rowsPerStrip, h, (uint64_t{w} * bits + 7) / 8};
  CheckStripsHoldTheImage(s);
  return {s, layout.predictor};
}

// Every row of the image, decoded strip by strip, into new rows or, when
// frame is not null, into the first w samples of frame's rows.
ImageRows ReadRows(uint32_t ifd, uint32_t w, uint32_t h, uint32_t bits, ImageRows frame) {
  const CheckedStrips checked = CheckStrips(ifd, w, h, bits);
  const StripDecoder *decoder = checked.strips.decoder;
  uint32_t *offsets = checked.strips.offsets, *counts = checked.strips.counts;
  const uint32_t rowsPerStrip = checked.strips.rowsPerStrip, predictor = checked.predictor;
  const uint64_t rowBytes = checked.strips.rowBytes;
  ImageRows image = frame;
  if (image == nullptr) {
    image = static_cast<ImageRows>(malloc(static_cast<size_t>(h) * sizeof(uint16_t *)));
    if (image == nullptr) Error("no allocatable memory for cell.");
    for (uint32_t j = 0; j < h; ++j) image[j] = NewRow(w);
  }

  // The row buffer outlives the rows and is allocated after them.  It has
  // 64 KiB at least, more than the small gaps of a heap, so that it lies
  // above the first image's rows: the caller's freeing of the rows then
  // leaves room for the next image instead of shrinking the heap, which
  // the next image would have to grow again page by page.
  if (rowBytes > rowBufferSize) {
    const size_t size = rowBytes > kRowBufferLeast ? static_cast<size_t>(rowBytes) : kRowBufferLeast;
    free(rowBuffer);
    rowBuffer = static_cast<unsigned char *>(malloc(size));
    rowBufferSize = rowBuffer == nullptr ? 0 : size;
    if (rowBuffer == nullptr) Error("no allocatable memory for cell.");
  }
  const unsigned mask = 65535u >> (16 - bits);
  for (uint32_t j = 0; j < h; ++j) {
    if (j % rowsPerStrip == 0) decoder->Init(offsets[j / rowsPerStrip], counts[j / rowsPerStrip]);
    const unsigned char *src = decoder->Decode(rowBuffer, static_cast<size_t>(rowBytes));
    uint16_t *row = image[j];
    UnpackRow(src, row, w, bits);
    if (j + 1 == h || (j + 1) % rowsPerStrip == 0) decoder->Term();
    if (predictor == 2)
      for (uint32_t k = 1; k < w; ++k) row[k] = static_cast<uint16_t>((row[k - 1] + row[k]) & mask);
  }
  free(offsets);
  free(counts);
  return image;
}

// The image size, checked.
void ReadSize(uint32_t ifd, uint32_t *w, uint32_t *h) {
  *w = GetIFD4(ifd, 256, 0);
  if (*w == 0) Error("missing image size.");
  *h = GetIFD4(ifd, 257, 0);
  if (*h == 0) Error("missing image size.");
  if (*w >= 0x80000000u || *h >= 0x80000000u) Error("too large image size.");
}

// The bits per sample, checked.
uint32_t ReadBits(uint32_t ifd) {
  const uint32_t bits = GetIFD3(ifd, 258, 1);
  if (bits == 0 || bits > 16) Error("bad bits per sample.");
  return bits;
}

int Read(const char *path, int *width, int *height, int *bitsPerSample, ImageRows *rows,
         char **description) {
  Path = path;
  Open(path);
  const uint32_t ifd = ReadHeader();
  uint32_t w = 0, h = 0, bits = 0;
  if (width != nullptr || height != nullptr || rows != nullptr) {
    ReadSize(ifd, &w, &h);
    if (width != nullptr) *width = static_cast<int>(w);
    if (height != nullptr) *height = static_cast<int>(h);
  }
  if (bitsPerSample != nullptr || rows != nullptr) {
    bits = ReadBits(ifd);
    if (bitsPerSample != nullptr) *bitsPerSample = static_cast<int>(bits);
  }
  if (description != nullptr) *description = ReadDescription(ifd);
  if (rows != nullptr) *rows = ReadRows(ifd, w, h, bits, nullptr);
  return fclose(file);
}

// The header of a slice of a stack, with the checks of a full read that
// come before its rows are allocated.  The frame of a stack is sized from
// every slice's header before any slice is read, so a slice that only claims
// a huge image must end here, with the message reading it would give.
int Check(const char *path, int *width, int *height, int *bitsPerSample) {
  Path = path;
  Open(path);
  const uint32_t ifd = ReadHeader();
  uint32_t w, h;
  ReadSize(ifd, &w, &h);
  const uint32_t bits = ReadBits(ifd);
  const CheckedStrips checked = CheckStrips(ifd, w, h, bits);
  free(checked.strips.offsets);
  free(checked.strips.counts);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  *bitsPerSample = static_cast<int>(bits);
  return fclose(file);
}

// The samples straight into a frame of ny rows of nx samples, when the image
// fits it; otherwise nothing is decoded and false comes back.
bool ReadInto(const char *path, int nx, int ny, ImageRows frame, int *width, int *height) {
  Path = path;
  Open(path);
  const uint32_t ifd = ReadHeader();
  uint32_t w, h;
  ReadSize(ifd, &w, &h);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  if (*width > nx || *height > ny) {
    fclose(file);
    return false;
  }
  ReadRows(ifd, w, h, ReadBits(ifd), frame);
  fclose(file);
  return true;
}

}  // namespace reader
}  // namespace

int ReadImageFile(const char *path, int *width, int *height, int *bitsPerSample, ImageRows *rows,
                  char **description) {
  return reader::Read(path, width, height, bitsPerSample, rows, description);
}

int CheckImageFile(const char *path, int *width, int *height, int *bitsPerSample) {
  return reader::Check(path, width, height, bitsPerSample);
}

bool ReadImageIntoFrame(const char *path, int nx, int ny, ImageRows frame, int *width, int *height) {
  return reader::ReadInto(path, nx, ny, frame, width, height);
}
