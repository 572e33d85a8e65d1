// TIFF reader: the first image of a file, one sample per pixel of 1 to 16
// bits, in strips that are uncompressed, LZW or PackBits, with an optional
// horizontal predictor and either fill order.  Samples come back raw.
#include <sys/types.h>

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
// cheap.

FILE *file;
unsigned char inbuf[1 << 16];
size_t inpos, inlen;
off_t inbase;  // file offset of inbuf[0]

void Refill() {
  inbase += static_cast<off_t>(inlen);
  inpos = 0;
  inlen = fread(inbuf, 1, sizeof inbuf, file);
  if (inlen == 0) Error("unexpected end of file.");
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
}

unsigned GetChar() {
  if (inpos == inlen) Refill();
  return inbuf[inpos++];
}

// Copies n raw bytes of the file to dst.
void GetBlock(unsigned char *dst, size_t n) {
  while (n > 0) {
    if (inpos == inlen) Refill();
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
    if (inpos == inlen) {
      inbase += static_cast<off_t>(inlen);
      inpos = 0;
      inlen = fread(inbuf, 1, sizeof inbuf, file);
      if (inlen == 0) break;
    }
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
// one call; it fails exactly where a byte-at-a-time decoder would, when it
// needs a raw byte and the strip has none left.

struct StripDecoder {
  void (*Init)(uint32_t offset, uint32_t count);
  void (*Decode)(unsigned char *dst, size_t n);
  void (*Term)();
};

// Uncompressed strips.

void InitNICDecode(uint32_t offset, uint32_t count) {
  Seek(offset);
  bytes = count;
}

void NICDecode(unsigned char *dst, size_t n) {
  size_t have = bytes < n ? bytes : n;
  GetRawBlock(dst, have);
  if (have < n) Error("too few codes.");
}

void TermNICDecode() {
  if (bytes != 0) Warning("too many codes");
}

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

void MPBDecode(unsigned char *dst, size_t n) {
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
}

void TermMPBDecode() {
  if (MPBlen != 0)
    Warning("MPB too many data");
  else if (bytes != 0)
    Warning("MPB too many code");
}

// LZW with 9- to 12-bit codes, most significant bit first, early width change.
// Strings are decoded into LZWout, a window over the strip's decoded bytes,
// from which the caller's bytes are copied.  Every code of the table remembers
// where in the strip its string stood when it was defined, so a known string
// is one copy from the window.  A string that has slid out of the window is
// expanded by following its prefix chain back from its last byte instead.

constexpr unsigned kClear = 256, kEOI = 257;
constexpr size_t kLongest = 3839;  // code 4095 after 3838 one-byte extensions of a byte
constexpr size_t kWindow = size_t{1} << 20, kKeep = size_t{1} << 16;

uint32_t LZWbuf;
int LZWnum, LZWlen, LZWmask;
uint16_t LZWold, LZWcode, LZWlast;  // LZWlast: first byte of the latest string
uint16_t LZWHead[4096 - 258];
unsigned char LZWTail[4096 - 258];
uint16_t LZWLength[4096 - 258];
uint64_t LZWPos[4096 - 258];        // strip offset of the string of each code
unsigned char LZWout[kWindow + 16];  // room for a 16-byte copy past the end
size_t LZWend, LZWnext;             // bytes decoded into LZWout, bytes handed out
uint64_t LZWshift;                  // strip offset of LZWout[0]
uint64_t LZWprev;                   // strip offset of the latest string

void InitLZWDecode(uint32_t offset, uint32_t count) {
  Seek(offset);
  bytes = count;
  LZWnum = 0;
  LZWlen = 9;
  LZWmask = 511;
  LZWold = kClear;
  LZWcode = 258;
  LZWend = LZWnext = 0;
  LZWshift = 0;
}

unsigned LZWGetCode() {
  LZWnum -= LZWlen;
  while (LZWnum < 0) {
    if (bytes == 0) Error("LZW too few codes.");
    LZWbuf = LZWbuf << 8 | GetRaw();
    --bytes;
    LZWnum += 8;
  }
  return (LZWbuf >> LZWnum) & static_cast<uint32_t>(LZWmask);
}

unsigned LZWLengthOf(unsigned code) { return code < 256 ? 1 : LZWLength[code - 258]; }

// Writes the string of code, length bytes, to out; returns its first byte.
unsigned LZWCopy(unsigned code, unsigned length, unsigned char *out) {
  if (code < 256) {
    *out = static_cast<unsigned char>(code);
    return code;
  }
  const uint64_t pos = LZWPos[code - 258];
  if (pos >= LZWshift) {
    const unsigned char *src = LZWout + (pos - LZWshift);
    if (length <= 16) {
      unsigned char t[16];
      memcpy(t, src, 16);
      memcpy(out, t, 16);
    } else {
      memcpy(out, src, length);
    }
    return *out;
  }
  unsigned char *p = out + length;
  while (code > kEOI) {
    *--p = LZWTail[code - 258];
    code = LZWHead[code - 258];
  }
  *--p = static_cast<unsigned char>(code);
  return code;
}

// Decodes the next code and appends its string to LZWout.
void LZWNextString() {
  unsigned code;
  for (;;) {
    code = LZWGetCode();
    if (code == kEOI) Error("LZW unexpected end of code.");
    if (code != kClear) break;
    LZWlen = 9;
    LZWmask = 511;
    LZWold = kClear;
  }
  unsigned char *out = LZWout + LZWend;
  const uint64_t start = LZWshift + LZWend;
  if (LZWold == kClear) {
    if (code > 255) Error("LZW bad code after clear code.");
    *out = static_cast<unsigned char>(code);
    LZWlast = static_cast<uint16_t>(code);
    LZWcode = 258;
    LZWold = static_cast<uint16_t>(code);
    LZWprev = start;
    ++LZWend;
    return;
  }
  if (LZWcode == 4096) Error("LZW missing clear code.");
  if (code > LZWcode) Error("LZW bad code.");
  const unsigned oldLength = LZWLengthOf(LZWold);
  unsigned length;
  if (code < LZWcode) {
    length = LZWLengthOf(code);
    LZWlast = static_cast<uint16_t>(LZWCopy(code, length, out));
  } else {
    // The code being defined: the latest string and its own first byte.
    length = oldLength + 1;
    LZWCopy(LZWold, oldLength, out);
    out[oldLength] = static_cast<unsigned char>(LZWlast);
  }
  const unsigned entry = LZWcode - 258u;
  LZWHead[entry] = LZWold;
  LZWTail[entry] = static_cast<unsigned char>(LZWlast);
  LZWLength[entry] = static_cast<uint16_t>(oldLength + 1);
  LZWPos[entry] = LZWprev;
  ++LZWcode;
  if (LZWcode == LZWmask && LZWlen <= 11) {
    ++LZWlen;
    LZWmask = 2 * LZWmask + 1;
  }
  LZWold = static_cast<uint16_t>(code);
  LZWprev = start;
  LZWend += length;
}

void LZWDecode(unsigned char *dst, size_t n) {
  while (LZWend - LZWnext < n) {
    if (LZWend + kLongest > kWindow) {
      // Hand out what is decoded, then keep only the latest bytes.
      size_t k = LZWend - LZWnext;
      memcpy(dst, LZWout + LZWnext, k);
      dst += k;
      n -= k;
      memmove(LZWout, LZWout + LZWend - kKeep, kKeep);
      LZWshift += LZWend - kKeep;
      LZWend = LZWnext = kKeep;
    }
    LZWNextString();
  }
  memcpy(dst, LZWout + LZWnext, n);
  LZWnext += n;
}

void TermLZWDecode() {
  if (LZWnext < LZWend) {
    Warning("LZW too many data");
    return;
  }
  // One more code, where running out of raw bytes is no error.  Writers
  // clear a table that the strip's last string filled before they end it,
  // so a Clear here is passed over, as in the middle of a strip.
  for (;;) {
    LZWnum -= LZWlen;
    while (LZWnum < 0 && bytes > 0) {
      LZWbuf = LZWbuf << 8 | GetRaw();
      --bytes;
      LZWnum += 8;
    }
    if (LZWnum < 0 || ((LZWbuf >> LZWnum) & static_cast<uint32_t>(LZWmask)) != kClear) break;
    LZWlen = 9;
    LZWmask = 511;
  }
  if (LZWnum >= 0 && bytes > 0) {
    Warning("LZW too many code");
    return;
  }
  if (LZWnum >= 0 && ((LZWbuf >> LZWnum) & static_cast<uint32_t>(LZWmask)) == kEOI) return;
  // EOI written one bit narrower than the current width is accepted too.
  if (LZWnum >= -1 && ((LZWbuf >> (LZWnum + 1)) & static_cast<uint32_t>(LZWmask >> 1)) == kEOI)
    return;
  Warning("LZW missing end of code");
}

const StripDecoder NIC = {InitNICDecode, NICDecode, TermNICDecode};
const StripDecoder MPB = {InitMPBDecode, MPBDecode, TermMPBDecode};
const StripDecoder LZW = {InitLZWDecode, LZWDecode, TermLZWDecode};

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

uint32_t *GetStrip(uint32_t ifd, unsigned tag, uint32_t n, const char *what) {
  uint32_t *values = static_cast<uint32_t *>(malloc(static_cast<size_t>(n) * sizeof(uint32_t)));
  if (values == nullptr) StripError("no allocatable memory for strip %s.", what);
  unsigned type = GetIFD(ifd, tag);
  if (type != kSHORT && type != kLONG) StripError("missing strip %s.", what);
  if (Get4() != n) StripError("bad number of strip %s.", what);
  bool inEntry = type == kSHORT ? n <= 2 : n == 1;
  if (!inEntry) Seek(Get4());
  for (uint32_t i = 0; i < n; ++i) values[i] = type == kSHORT ? Get2() : Get4();
  return values;
}

// ---------------------------------------------------------------------------
// Samples.

unsigned char *rowBuffer;
size_t rowBufferSize;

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

int Read(const char *path, int *width, int *height, int *bitsPerSample, ImageRows *rows,
         char **description) {
  Path = path;
  file = fopen(path, "rb");
  if (file == nullptr) Error("file not found.");
  inpos = inlen = 0;
  inbase = 0;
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

  uint32_t w = 0, h = 0, bits = 0;
  if (width != nullptr || height != nullptr || rows != nullptr) {
    w = GetIFD4(ifd, 256, 0);
    if (w == 0) Error("missing image size.");
    h = GetIFD4(ifd, 257, 0);
    if (h == 0) Error("missing image size.");
    if (w >= 0x80000000u || h >= 0x80000000u) Error("too large image size.");
    if (width != nullptr) *width = static_cast<int>(w);
    if (height != nullptr) *height = static_cast<int>(h);
  }
  if (bitsPerSample != nullptr || rows != nullptr) {
    bits = GetIFD3(ifd, 258, 1);
    if (bits == 0 || bits > 16) Error("bad bits per sample.");
    if (bitsPerSample != nullptr) *bitsPerSample = static_cast<int>(bits);
  }
  if (description != nullptr) {
    *description = nullptr;
    if (GetIFD(ifd, 270) == kASCII) {
      uint32_t n = Get4();
      if (n > 4) Seek(Get4());
      char *text = static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
      if (text == nullptr) Error("no allocatable memory for image description.");
      if (TryGetBlock(reinterpret_cast<unsigned char *>(text), n) != n)
        Error("missing image description.");
      text[n] = '\0';
      *description = text;
    }
  }

  if (rows != nullptr) {
    const StripDecoder *decoder;
    switch (GetIFD3(ifd, 259, 1)) {
      case 1: decoder = &NIC; break;
      case 5: decoder = &LZW; break;
      case 32773: decoder = &MPB; break;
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
    uint32_t rowsPerStrip = GetIFD4(ifd, 278, h);
    if (rowsPerStrip > h) rowsPerStrip = h;
    if (rowsPerStrip == 0) Error("bad rows per strip.");
    if (GetIFD3(ifd, 284, 1) != 1) Error("bad planar configuration.");
    uint32_t predictor = GetIFD3(ifd, 317, 1);
    if (predictor != 1 && predictor != 2) Error("unknown differencing predictor.");

    ImageRows image = static_cast<ImageRows>(malloc(static_cast<size_t>(h) * sizeof(uint16_t *)));
    if (image == nullptr) Error("no allocatable memory for cell.");
    *rows = image;
    for (uint32_t j = 0; j < h; ++j) {
      image[j] = static_cast<uint16_t *>(malloc(static_cast<size_t>(w) * sizeof(uint16_t)));
      if (image[j] == nullptr) Error("no allocatable memory for cell.");
    }

    uint32_t strips = static_cast<uint32_t>((uint64_t{h} + rowsPerStrip - 1) / rowsPerStrip);
    uint32_t *offsets = GetStrip(ifd, 273, strips, "offset");
    uint32_t *counts = GetStrip(ifd, 279, strips, "bytes count");

    size_t rowBytes = static_cast<size_t>((uint64_t{w} * bits + 7) / 8);
    if (rowBytes > rowBufferSize) {
      free(rowBuffer);
      rowBuffer = static_cast<unsigned char *>(malloc(rowBytes));
      rowBufferSize = rowBuffer == nullptr ? 0 : rowBytes;
      if (rowBuffer == nullptr) Error("no allocatable memory for cell.");
    }
    const unsigned mask = 65535u >> (16 - bits);
    for (uint32_t j = 0; j < h; ++j) {
      if (j % rowsPerStrip == 0) decoder->Init(offsets[j / rowsPerStrip], counts[j / rowsPerStrip]);
      decoder->Decode(rowBuffer, rowBytes);
      uint16_t *row = image[j];
      UnpackRow(rowBuffer, row, w, bits);
      if (j + 1 == h || (j + 1) % rowsPerStrip == 0) decoder->Term();
      if (predictor == 2)
        for (uint32_t k = 1; k < w; ++k) row[k] = static_cast<uint16_t>((row[k - 1] + row[k]) & mask);
    }
    free(offsets);
    free(counts);
  }
  return fclose(file);
}

}  // namespace reader
}  // namespace

int ReadImageFile(const char *path, int *width, int *height, int *bitsPerSample, ImageRows *rows,
                  char **description) {
  return reader::Read(path, width, height, bitsPerSample, rows, description);
}
