// The LZW TIFF writer shared by StoreImageFile and StoreImageFile_CM: host
// byte order, one sample per pixel, LZW strips of at most 8192 uncompressed
// bytes (or one row when a row is longer), no resolution tags.
#include "sif_lzw.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr unsigned kClear = 256, kEOI = 257, kNone = 4096, kSlots = 9001;
constexpr uint32_t kStripBytes = 8192;
enum { kASCII = 2, kSHORT = 3, kLONG = 4 };

// ---------------------------------------------------------------------------
// Output.  Bytes go through one buffer; any failed write is remembered and
// reported once the file is complete, so that a full disk never passes for a
// stored file.  The file takes its name only when it is stored.

const char *Path;
FILE *file;
bool failed;
uint64_t position;  // bytes written so far, which is the file position
unsigned char outbuf[1 << 16];
size_t outlen;

[[noreturn]] void NotStored() {
  fprintf(stderr, "%s : file not stored.\n", Path);
  exit(1);
}

void Flush() {
  if (outlen > 0 && fwrite(outbuf, 1, outlen, file) != outlen) failed = true;
  outlen = 0;
}

void PutByte(unsigned v) {
  if (outlen == sizeof outbuf) Flush();
  outbuf[outlen++] = static_cast<unsigned char>(v);
  ++position;
}

void PutBytes(const void *data, size_t n) {
  const unsigned char *p = static_cast<const unsigned char *>(data);
  for (size_t i = 0; i < n; ++i) PutByte(p[i]);
}

void Put2(unsigned v) {
  uint16_t x = static_cast<uint16_t>(v);
  PutBytes(&x, 2);
}

void Put4(uint32_t v) { PutBytes(&v, 4); }

// One directory entry; a SHORT of count 1 stands left-justified in the value
// field.
void PutEntry(unsigned tag, unsigned type, uint32_t count, uint32_t value) {
  Put2(tag);
  Put2(type);
  Put4(count);
  if (type == kSHORT && count == 1) {
    Put2(value);
    Put2(0);
  } else {
    Put4(value);
  }
}

// ---------------------------------------------------------------------------
// LZW encoder, reset at the start of every strip.  A slot of LZWstr holds a
// string's prefix code (bits 20-31), its last byte (bits 12-19) and its own
// code (bits 0-11); 0 is empty.

uint32_t bytes;  // bytes written to the current strip
uint32_t LZWbuf;
int LZWnum, LZWlen;
uint32_t LZWstr[kSlots];
unsigned LZWcode, LZWroof, LZWhead;

void LZWPutCode(unsigned code) {
  LZWnum += LZWlen;
  LZWbuf = LZWbuf << LZWlen | code;
  while (LZWnum > 7) {
    LZWnum -= 8;
    PutByte((LZWbuf >> LZWnum) & 255);
    ++bytes;
  }
}

void ResetTable() {
  memset(LZWstr, 0, sizeof LZWstr);
  LZWlen = 9;
  LZWcode = 258;
  LZWroof = 512;
}

void StartStrip() {
  bytes = 0;
  LZWnum = 0;
  LZWlen = 9;
  LZWPutCode(kClear);
  ResetTable();
  LZWhead = kNone;
}

void Encode(unsigned byte) {
  if (LZWhead == kNone) {
    LZWhead = byte;
    return;
  }
  const uint32_t key = ((LZWhead << 8) + byte) << 12;
  unsigned h = (byte << 5) ^ LZWhead;  // below 8192
  const unsigned step = h != 0 ? h : 9000;
  for (;;) {
    uint32_t slot = LZWstr[h];
    if (slot == 0) break;
    if ((slot & 0xFFFFF000u) == key) {
      LZWhead = slot & 0xFFF;
      return;
    }
    h += step;
    if (h >= kSlots) h -= kSlots;
  }
  LZWPutCode(LZWhead);
  if (LZWcode == 4094) {
    // The table is full: start over rather than add the string that missed.
    LZWPutCode(kClear);
    ResetTable();
  } else {
    LZWstr[h] = key + LZWcode;
    if (++LZWcode == LZWroof) {
      ++LZWlen;
      LZWroof *= 2;
    }
  }
  LZWhead = byte;
}

// Returns the strip's byte count; pads the file to an even offset.
uint32_t EndStrip() {
  if (LZWhead != kNone) {
    LZWPutCode(LZWhead);
    if (++LZWcode == LZWroof) ++LZWlen;
  }
  LZWPutCode(kEOI);
  if (LZWnum > 0) {
    PutByte((LZWbuf << (8 - LZWnum)) & 255);
    ++bytes;
  }
  if (bytes % 2 != 0) PutByte(0);
  return bytes;
}

// Feeds one row's uncompressed bytes to the encoder.  Packed samples are
// masked to their depth so that a value too large cannot spill into its
// neighbours.
void EncodeRow(const uint16_t *row, int width, int bits) {
  if (bits == 8) {
    for (int k = 0; k < width; ++k) Encode(row[k] & 255);
  } else if (bits == 16) {
    for (int k = 0; k < width; ++k) {
      unsigned char b[2];
      memcpy(b, &row[k], 2);
      Encode(b[0]);
      Encode(b[1]);
    }
  } else if (bits == 32) {
    for (int k = 0; k < width; ++k) {
      uint32_t v = row[k];
      unsigned char b[4];
      memcpy(b, &v, 4);
      for (unsigned char c : b) Encode(c);
    }
  } else {
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    uint64_t acc = 0;
    int have = 0;
    for (int k = 0; k < width; ++k) {
      acc = acc << bits | (row[k] & mask);
      have += bits;
      while (have >= 8) {
        have -= 8;
        Encode((acc >> have) & 255);
      }
    }
    if (have > 0) Encode((acc << (8 - have)) & 255);
  }
}

// The layout of one image file.
struct Layout {
  int width, height, bits;
  bool palette;
  uint32_t rowsPerStrip, stripCount;
  uint32_t descriptionCount;  // with its NUL; 0 without a description
  uint32_t mapEntries;        // per colour; 0 without a colour map
};

Layout Plan(int width, int height, int bitsPerSample, bool palette, const char *description) {
  Layout l;
  l.width = width;
  l.height = height;
  l.bits = bitsPerSample;
  l.palette = palette;
  const uint64_t rowBytes = (uint64_t{static_cast<unsigned>(bitsPerSample)} * width + 7) / 8;
  l.rowsPerStrip = rowBytes > kStripBytes ? 1 : static_cast<uint32_t>(kStripBytes / rowBytes);
  l.stripCount = static_cast<uint32_t>((uint64_t{l.rowsPerStrip} + height - 1) / l.rowsPerStrip);
  l.descriptionCount = description != nullptr ? static_cast<uint32_t>(strlen(description) + 1) : 0;
  l.mapEntries = palette ? 1u << bitsPerSample : 0;
  return l;
}

// The byte order, the magic number, room for the directory offset and a
// description too long for its entry; returns where the strips begin.
uint64_t PutHeader(const Layout &l, const char *description) {
  const uint16_t probe = 42;
  unsigned char first;
  memcpy(&first, &probe, 1);
  PutBytes(first == 42 ? "II" : "MM", 2);
  Put2(42);
  Put4(0);  // directory offset, filled in at the end
  if (l.descriptionCount > 4) {
    PutBytes(description, l.descriptionCount);
    if (position % 2 != 0) PutByte(0);
  }
  return position;
}

// Every strip, with its byte count in counts.
void PutStrips(const Layout &l, ImageRows rows, uint32_t *counts) {
  for (int r = 0; r < l.height; ++r) {
    if (static_cast<uint32_t>(r) % l.rowsPerStrip == 0) StartStrip();
    EncodeRow(rows[r], l.width, l.bits);
    if (r + 1 == l.height || static_cast<uint32_t>(r + 1) % l.rowsPerStrip == 0)
      counts[static_cast<uint32_t>(r) / l.rowsPerStrip] = EndStrip();
  }
}

// The strip offsets and byte counts, when they do not fit their entries;
// returns where the offsets stand (for one strip: the strip itself).
uint64_t PutStripArrays(const Layout &l, uint64_t dataStart, const uint32_t *counts) {
  if (l.stripCount <= 1) return dataStart;
  const uint64_t offsetsAt = position;
  uint64_t offset = dataStart;
  for (uint32_t i = 0; i < l.stripCount; ++i) {
    Put4(static_cast<uint32_t>(offset));
    offset += (uint64_t{counts[i]} + 1) & ~uint64_t{1};
  }
  for (uint32_t i = 0; i < l.stripCount; ++i) Put4(counts[i]);
  return offsetsAt;
}

void PutDirectory(const Layout &l, const char *description, uint64_t dataStart, uint64_t offsetsAt, uint64_t mapAt,
                  const uint32_t *counts) {
  const uint32_t stripCount = l.stripCount;
  Put2((l.palette ? 11 : 10) + (description != nullptr ? 1 : 0));
  const auto w = static_cast<uint32_t>(l.width), h = static_cast<uint32_t>(l.height);
  PutEntry(256, w <= 65535 ? kSHORT : kLONG, 1, w);
  PutEntry(257, h <= 65535 ? kSHORT : kLONG, 1, h);
  PutEntry(258, kSHORT, 1, static_cast<uint32_t>(l.bits));
  PutEntry(259, kSHORT, 1, 5);
  PutEntry(262, kSHORT, 1, l.palette ? 3 : l.bits == 1 ? 0 : 1);
  if (description != nullptr) {
    Put2(270);
    Put2(kASCII);
    Put4(l.descriptionCount);
    if (l.descriptionCount > 4) {
      Put4(8);
    } else {
      unsigned char inline4[4] = {0, 0, 0, 0};
      memcpy(inline4, description, l.descriptionCount);
      PutBytes(inline4, 4);
    }
  }
  PutEntry(273, kLONG, stripCount, static_cast<uint32_t>(stripCount > 1 ? offsetsAt : dataStart));
  PutEntry(277, kSHORT, 1, 1);
  PutEntry(278, kLONG, 1, l.rowsPerStrip);
  PutEntry(279, kLONG, stripCount,
           stripCount > 1 ? static_cast<uint32_t>(offsetsAt + 4 * uint64_t{stripCount}) : counts[0]);
  PutEntry(284, kSHORT, 1, 1);
  if (l.palette) PutEntry(320, kSHORT, 3 * l.mapEntries, static_cast<uint32_t>(mapAt));
  Put4(0);
}

}  // namespace

void StoreLZWImage(const char *path, int width, int height, int bitsPerSample, const uint16_t *red,
                   const uint16_t *green, const uint16_t *blue, ImageRows rows,
                   const char *description) {
  Path = path;
  const bool palette = red != nullptr;
  // Sizes that give no rows, no strip rule or no representable colour map.
  if (width <= 0 || height <= 0 || bitsPerSample <= 0 || bitsPerSample > (palette ? 16 : 32))
    NotStored();
  const Layout l = Plan(width, height, bitsPerSample, palette, description);

  uint32_t *counts = static_cast<uint32_t *>(malloc(size_t{l.stripCount} * sizeof(uint32_t)));
  if (counts == nullptr) {
    fprintf(stderr, "%s : no allocatable memory.\n", path);
    exit(1);
  }
  file = OpenOutputFile(path);
  if (file == nullptr) NotStored();
  failed = false;
  position = 0;
  outlen = 0;

  const uint64_t dataStart = PutHeader(l, description);
  PutStrips(l, rows, counts);
  const uint64_t offsetsAt = PutStripArrays(l, dataStart, counts);
  const uint64_t mapAt = position;
  if (palette) {
    for (const uint16_t *map : {red, green, blue})
      for (uint32_t i = 0; i < l.mapEntries; ++i) Put2(map[i]);
  }
  const uint64_t directoryAt = position;
  PutDirectory(l, description, dataStart, offsetsAt, mapAt, counts);

  // Every offset in the file is 32 bits wide.
  if (position > UINT32_MAX) failed = true;
  Flush();
  if (fseeko(file, 4, SEEK_SET) != 0) failed = true;
  const uint32_t directory = static_cast<uint32_t>(directoryAt);
  if (fwrite(&directory, 4, 1, file) != 1) failed = true;
  // A file that failed stays a temporary, which the exit removes.
  if (failed || !CommitOutputFile(file)) NotStored();
  free(counts);
}
