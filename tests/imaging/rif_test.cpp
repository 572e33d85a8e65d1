/*
 * Checks ReadImageFile against files written in three ways: by libtiff, by a Fixture that builds a
 * minimal 8-bit TIFF entry by entry, and by a TiffBuilder driven directly for hand-made layouts.
 * Reads that may end the process run through RunFunction, whose RunResult carries the exit status,
 * standard output and standard error, so each fatal message is compared whole as "path : message".
 * Fixture writes its extra entries before its defaults, and the reader keeps the first of
 * duplicated tags, so one extra entry is enough to change a default. An address-space limit drives
 * the allocation failures, and every prefix of a valid file drives the truncation checks.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "imaging.h"
#include "class_image.h"
#include "testcommon.h"

#if defined(__SANITIZE_ADDRESS__)
// The allocation failures need a refused allocation to come back as null.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

using testcommon::Image;
using testcommon::ReadOurs;
using testcommon::RunFunction;
using testcommon::RunResult;
using testcommon::TempDir;
using testcommon::TiffBuilder;

// The mask keeps each sample within the depth: 12 bits gives 0xFFF and 16 bits gives 0xFFFF. The
// fixed seed makes every run write the same samples.
Image RandomImage(int w, int h, int bits, unsigned seed) {
  std::mt19937 rng(seed);
  Image img = testcommon::MakeImage(w, h, bits);
  for (uint16_t &s : img.samples) s = static_cast<uint16_t>(rng() & ((1u << bits) - 1));
  return img;
}

// Every depth, byte order, fill order and strip layout that libtiff writes
// uncompressed must come back sample for sample.  (libtiff writes a predictor
// only with a compression; the predictor is covered by hand-made files.)
TEST(ReadImageFile, DecodesWhatLibtiffWroteUncompressed) {
  // n numbers both the file and its seed, so each of the 6 x 2 x 2 x 3 = 72 combinations gets its
  // own name and its own samples.
  TempDir dir;
  int n = 0;
  for (int bits : {1, 2, 4, 8, 12, 16})
    for (bool big : {false, true})
      for (int fill : {1, 2})
          for (int rowsPerStrip : {1, 3, 100}) {
            // Width 13 leaves a partial byte at the end of each row for every depth below 8. Rows
            // per strip 3 splits the 10 rows into 4 strips, and 100 keeps them in one.
            testcommon::TiffOptions o;
            o.bigEndian = big;
            o.fillOrder = fill;
            o.rowsPerStrip = rowsPerStrip;
            Image img = RandomImage(13, 10, bits, static_cast<unsigned>(++n));
            std::string path = dir / ("f" + std::to_string(n) + ".tif");
            testcommon::WriteTiff(path, img, o);
            SCOPED_TRACE("bits " + std::to_string(bits) + " big " + std::to_string(big) + " fill " +
                         std::to_string(fill) + " rps " +
                         std::to_string(rowsPerStrip));
            // The width and height are checked as well as the samples, because a wrong width could
            // still give a vector of the same length.
            Image got = ReadOurs(path);
            EXPECT_EQ(got.bits, bits);
            EXPECT_EQ(got.width, 13);
            EXPECT_EQ(got.height, 10);
            EXPECT_EQ(got.samples, img.samples);
          }
}

// A minimal uncompressed 8-bit image of w x h whose entries can be replaced
// or left out, for the reader's checks one by one.
struct Fixture {
  bool big = false;
  uint32_t width = 4, height = 3;
  // Run before the default entries and passed the offset of the pixel blob. An entry given here
  // replaces the default with the same tag, because the reader keeps the first one it meets.
  std::vector<std::function<void(TiffBuilder &, uint32_t strip)>> extra;
  // Tags whose default entry is left out, so a required field can be missing.
  std::vector<uint16_t> omit;
  // 4 x 3 samples at 8 bits is 12 bytes, one byte per sample.
  std::string pixels = std::string(12, '\x07');

  std::string Build() const {
    TiffBuilder b(big);
    // The pixels go in first; Blob returns their offset, which both the extra entries and the
    // strip offset entry need.
    uint32_t strip = b.Blob(pixels);
    auto has = [&](uint16_t tag) {
      for (uint16_t t : omit)
        if (t == tag) return false;
      return true;
    };
    for (const auto &f : extra) f(b, strip);
    // The defaults are width, height, 8 bits per sample, photometric 1, one strip offset and one
    // strip byte count. Compression, fill order, rows per strip and predictor are left to the
    // reader's defaults.
    if (has(256)) b.Long(256, width);
    if (has(257)) b.Long(257, height);
    if (has(258)) b.Short(258, 8);
    if (has(262)) b.Short(262, 1);
    if (has(273)) b.Longs(273, {strip});
    if (has(279)) b.Longs(279, {static_cast<uint32_t>(pixels.size())});
    return b.Finish();
  }
};

// With rowsToo false, no rows are asked for, so only the header is read. Any fatal error ends only
// the child.
RunResult ReadInChild(const std::string &path, bool rowsToo = true) {
  return RunFunction([&] {
    int w, h, b;
    ImageRows rows;
    ReadImageFile(path.c_str(), &w, &h, &b, rowsToo ? &rows : nullptr, nullptr);
  });
}

// rows is true when the fault is found only once the samples are asked for. The loop then also
// checks that a header-only read of the same file succeeds.
struct FatalCase {
  const char *name;
  std::function<std::string()> file;
  const char *message;
  bool rows;
};

// The empty lambdas passed here by the cases add no entry; they exist only so that omit can remove
// a default.
Fixture With(std::function<void(TiffBuilder &, uint32_t)> entry, std::vector<uint16_t> omit = {}) {
  Fixture f;
  f.extra.push_back(std::move(entry));
  f.omit = std::move(omit);
  return f;
}

std::string Built(Fixture f) { return f.Build(); }

TEST(ReadImageFile, EachFatalMessageNamesTheFile) {
  // The cases follow the order of the reader's checks. For example, a 3-valued bits entry with the
  // default bits omitted is read as 1 bit, so the failure comes from samples per pixel 3 and not
  // from the depth.
  const FatalCase cases[] = {
      {"empty file", [] { return std::string(); }, "unexpected end of file.", false},
      {"header cut short", [] { return std::string("II*"); }, "unexpected end of file.", false},
      {"directory past the end", [] { return std::string("II*\0\x40\0\0\0", 8); }, "unexpected end of file.", false},
      {"directory cut inside the height entry",
       [] {
         // Reads the directory offset from bytes 4 and 5, least significant first; a little-endian
         // fixture this small keeps it under 65536.
         std::string file = Built(Fixture());
         uint32_t ifd = static_cast<unsigned char>(file[4]) | static_cast<unsigned char>(file[5]) << 8;
         // Keeps the entry count, the whole width entry and 6 of the height entry's 12 bytes, so
         // the reader runs out inside the second entry.
         return file.substr(0, ifd + 2 + 12 + 6);
       },
       "unexpected end of file.", false},
      {"bad first byte", [] { return std::string("XX*\0\x08\0\0\0", 8); }, "bad magic number.", false},
      {"mixed order", [] { return std::string("IM*\0\x08\0\0\0", 8); }, "bad magic number.", false},
      {"not 42", [] { return std::string("II+\0\x08\0\0\0", 8); }, "bad magic number.", false},
      {"no directory", [] { return std::string("II*\0\0\0\0\0", 8); }, "no image file directory.", false},
      {"no entries", [] { return std::string("II*\0\x08\0\0\0\0\0\0\0\0\0", 14); }, "missing image size.", false},
      {"no width", [] { return Built(With([](TiffBuilder &, uint32_t) {}, {256})); }, "missing image size.", false},
      {"no height", [] { return Built(With([](TiffBuilder &, uint32_t) {}, {257})); }, "missing image size.", false},
      {"width 0 before a huge height",
       [] {
         Fixture f;
         // Width 0 is refused as missing before the huge height is weighed, so the message is
         // "missing image size" and not "too large image size".
         f.width = 0;
         f.height = 0x80000000u;
         return f.Build();
       },
       "missing image size.", false},
      {"height 2^31",
       [] {
         Fixture f;
         f.height = 0x80000000u;
         return f.Build();
       },
       "too large image size.", false},
      {"bits 0", [] { return Built(With([](TiffBuilder &b, uint32_t) { b.Short(258, 0); })); }, "bad bits per sample.",
       false},
      {"bits 17", [] { return Built(With([](TiffBuilder &b, uint32_t) { b.Short(258, 17); })); },
       "bad bits per sample.", false},
      {"compression 7", [] { return Built(With([](TiffBuilder &b, uint32_t) { b.Short(259, 7); })); },
       "unknown image compression method.", true},
      {"no photometric", [] { return Built(With([](TiffBuilder &, uint32_t) {}, {262})); },
       "bad photometric interpretation.", true},
      {"photometric RGB", [] { return Built(With([](TiffBuilder &b, uint32_t) { b.Short(262, 2); })); },
       "bad photometric interpretation.", true},
      {"fill order 3", [] { return Built(With([](TiffBuilder &b, uint32_t) { b.Short(266, 3); })); },
       "unknown fill order.", true},
      {"three samples", [] { return Built(With([](TiffBuilder &b, uint32_t) { b.Short(277, 3); })); },
       "bad samples per pixel.", true},
      {"RGB bits read as 1, then samples refused",
       [] { return Built(With([](TiffBuilder &b, uint32_t) { b.Shorts(258, {8, 8, 8}); b.Short(277, 3); }, {258})); },
       "bad samples per pixel.", true},
      {"rows per strip 0", [] { return Built(With([](TiffBuilder &b, uint32_t) { b.Long(278, 0); })); },
       "bad rows per strip.", true},
      {"planar 2", [] { return Built(With([](TiffBuilder &b, uint32_t) { b.Short(284, 2); })); },
       "bad planar configuration.", true},
      {"predictor 3", [] { return Built(With([](TiffBuilder &b, uint32_t) { b.Short(317, 3); })); },
       "unknown differencing predictor.", true},
      {"no strip offsets", [] { return Built(With([](TiffBuilder &, uint32_t) {}, {273})); }, "missing strip offset.",
       true},
      {"strip offsets as ASCII",
       [] { return Built(With([](TiffBuilder &b, uint32_t s) { b.Entry(273, 2, 1, s); }, {273})); },
       "missing strip offset.", true},
      {"no strip byte counts", [] { return Built(With([](TiffBuilder &, uint32_t) {}, {279})); },
       "missing strip bytes count.", true},
      {"two strip offsets for one strip",
       [] { return Built(With([](TiffBuilder &b, uint32_t s) { b.Longs(273, {s, s}); }, {273})); },
       "bad number of strip offset.", true},
      {"byte counts for two strips of one",
       [] { return Built(With([](TiffBuilder &b, uint32_t) { b.Longs(279, {6, 6}); }, {279})); },
       "bad number of strip bytes count.", true},
      {"strip short of bytes",
       [] { return Built(With([](TiffBuilder &b, uint32_t) { b.Longs(279, {11}); }, {279})); }, "too few codes.",
       true},
      {"strip past the end of the file",
       [] { return Built(With([](TiffBuilder &b, uint32_t) { b.Longs(273, {100000}); }, {273})); },
       "unexpected end of file.", true},
      {"strip runs past the end of the file",
       [] {
         // The strip starts 4 bytes before the end of the file and claims 12.
         Fixture f;
         // The default offset is omitted so that the extra entry's offset is the only one.
         f.omit = {273};
         uint32_t offset = 0;
         // The lambda captures offset by reference, so the second Build writes whatever value
         // offset has by then.
         f.extra.push_back([&offset](TiffBuilder &b, uint32_t) { b.Longs(273, {offset}); });
         // The first Build only measures the file. Changing the offset's value leaves every entry
         // the same size, so the second file has the same length and its strip starts 4 bytes
         // before the end.
         offset = static_cast<uint32_t>(f.Build().size()) - 4;
         return f.Build();
       },
       "unexpected end of file.", true},
  };
  TempDir dir;
  // Every case reuses one path; each write replaces the file from the case before.
  for (const FatalCase &c : cases) {
    std::string path = dir / "bad.tif";
    testcommon::WriteFile(path, c.file());
    RunResult r = ReadInChild(path, c.rows);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, path + " : " + c.message + "\n") << c.name;
    // A fatal read must print nothing on standard output.
    EXPECT_EQ(r.out, "") << c.name;
    if (c.rows) {
      // The same file read for its header only is fine: the layout fields
      // are looked at only when the samples are asked for.
      RunResult header = ReadInChild(path, false);
      EXPECT_EQ(header.status, 0) << c.name << ": " << header.err;
    }
  }
  // A path that was never written gives the "file not found." message.
  RunResult missing = ReadInChild(dir / "absent.tif");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, dir / "absent.tif" + " : file not found.\n");
}

TEST(ReadImageFile, MissingDescriptionText) {
  TempDir dir;
  std::string path = dir / "d.tif";
  // An ASCII description entry of 100 characters at offset 20, which the reader is expected to
  // refuse as missing.
  Fixture f = With([](TiffBuilder &b, uint32_t) { b.Entry(270, 2, 100, 20); });
  testcommon::WriteFile(path, f.Build());
  RunResult r = RunFunction([&] {
    char *d;
    // Only the description is asked for, so width, height, depth and rows are all null.
    ReadImageFile(path.c_str(), nullptr, nullptr, nullptr, nullptr, &d);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, path + " : missing image description.\n");
}

TEST(ReadImageFile, DescriptionInTheEntryAndAtAnOffset) {
  TempDir dir;
  // The empty text and "abc" need 1 and 4 bytes with their terminator, so they fit in the entry
  // itself; the longer text is stored at an offset.
  for (std::string text : {"", "abc", "a longer description"}) {
    std::string path = dir / "d.tif";
    testcommon::WriteFile(path, Built(With([&](TiffBuilder &b, uint32_t) { b.Ascii(270, text); })));
    char *d = nullptr;
    EXPECT_EQ(ReadImageFile(path.c_str(), nullptr, nullptr, nullptr, nullptr, &d), 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(d), text);
    // The description is returned in allocated memory that the caller releases with free.
    free(d);
  }
  std::string path = dir / "none.tif";
  testcommon::WriteFile(path, Built(Fixture()));
  // A non-null starting value shows that the reader writes null when the file has no description
  // entry.
  char *d = reinterpret_cast<char *>(1);
  ReadImageFile(path.c_str(), nullptr, nullptr, nullptr, nullptr, &d);
  EXPECT_EQ(d, nullptr);
}

TEST(ReadImageFile, ExtraStripBytesWarnOncePerStripAndStillRead) {
  TempDir dir;
  std::string path = dir / "w.tif";
  Fixture f;
  // 16 bytes, of which the 4 x 3 image uses 12; each strip has spare bytes.
  f.pixels = std::string("\1\2\3\4\5\6\7\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10", 16);
  f.height = 3;
  f.omit = {273, 279};
  // Two strips of 2 and 1 rows, each with bytes to spare.
  f.extra.push_back([](TiffBuilder &b, uint32_t s) {
    b.Long(278, 2);
    // With 2 rows per strip, strip 0 at s needs 8 of its 10 bytes and strip 1 at s + 10 needs 4 of
    // its 6.
    b.Longs(273, {s, s + 10});
    b.Longs(279, {10, 6});
  });
  testcommon::WriteFile(path, f.Build());
  RunResult r = RunFunction([&] {
    Image img = ReadOurs(path);
    // at(0, 0) is byte 0, which is 1; at(3, 1) is byte 7, which is 8; at(0, 2) is the first byte
    // of strip 1 at s + 10, which is 11.
    printf("%d %d %d\n", img.at(0, 0), img.at(3, 1), img.at(0, 2));
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1 8 11\n");
  std::string warning = path + " : too many codes (warning).\n";
  // One warning per strip, so two identical lines, and the read still succeeds.
  EXPECT_EQ(r.err, warning + warning);
}

// A header read leaves the layout alone; only the check of a stack's
// slices (CheckImageFile) looks at it.
TEST(ReadImageFile, HeaderOnlyReadIgnoresLayoutFields) {
  TempDir dir;
  std::string path = dir / "h.tif";
  // The defaults for bits, photometric, strip offsets and byte counts are omitted, so the only
  // bits entry is 12 and compression 9 would be refused on a full read.
  testcommon::WriteFile(path, Built(With([](TiffBuilder &b, uint32_t) { b.Short(259, 9); b.Short(258, 12); }, {262, 273, 279, 258})));
  int w = 0, h = 0, bits = 0;
  EXPECT_EQ(ReadImageFile(path.c_str(), &w, &h, &bits, nullptr, nullptr), 0);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(bits, 12);
}

struct LayoutCase {
  const char *name;
  bool big;
  uint32_t width, height, bits;
  std::string pixels;
  // Written before width, height, bits and photometric, so it can also add a duplicate of one of
  // them.
  std::function<void(TiffBuilder &, uint32_t strip)> layout;  // strips, rows per strip, predictor
  std::vector<uint16_t> expected;
  // Zero means the width entry uses width itself.
  uint32_t fixtureWidth = 0;  // the width entry written after the layout's, when not width
};

TEST(ReadImageFile, LayoutsAndDepthsMadeByHand) {
  auto oneStrip = [](uint32_t n) {
    return [n](TiffBuilder &b, uint32_t s) {
      b.Longs(273, {s});
      b.Longs(279, {n});
    };
  };
  // Every expected list is traced from the pixel bytes. For example, the 1-bit width 10 case reads
  // 0xff 0xc0 as ten 1s and 0x80 0x40 as 1, eight 0s, then 1, since each row starts on a new byte.
  const LayoutCase cases[] = {
      {"16-bit MM", true, 1, 1, 16, "\x12\x34", oneStrip(2), {0x1234}},
      {"16-bit II", false, 1, 1, 16, "\x12\x34", oneStrip(2), {0x3412}},
      {"4-bit width 3 skips the last nibble", false, 3, 2, 4, "\x12\x3f\x45\x6f", oneStrip(4), {1, 2, 3, 4, 5, 6}},
      {"1-bit rows start on a byte", false, 10, 2, 1, "\xff\xc0\x80\x40", oneStrip(4),
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"12-bit across byte boundaries", true, 3, 1, 12, std::string("\xab\xc1\x23\x45\x60", 5), oneStrip(5),
       {0xabc, 0x123, 0x456}},
      {"predictor 2 on 1 bit adds modulo 2", false, 4, 1, 1, "\xf0",
       [](TiffBuilder &b, uint32_t s) {
         b.Longs(273, {s});
         b.Longs(279, {1});
         // Predictor 2 on the bits 1111 gives 1, 1+1=0, 0+1=1, 1+1=0 modulo 2.
         b.Short(317, 2);
       },
       {1, 0, 1, 0}},
      {"predictor 2 on 16 bits adds modulo 65536", false, 3, 1, 16, std::string("\xff\xff\x02\x00\x01\x00", 6),
       [](TiffBuilder &b, uint32_t s) {
         b.Longs(273, {s});
         b.Longs(279, {6});
         // On 16 bits: 0xffff, then 0xffff + 2 wraps to 1, then 1 + 1 = 2.
         b.Short(317, 2);
       },
       {0xffff, 1, 2}},
      {"SHORT offsets for two strips in the entry", false, 2, 2, 8, "\1\2\3\4",
       [](TiffBuilder &b, uint32_t s) {
         b.Short(278, 1);
         // The first strip's offset points past the second strip's bytes, so the rows come out as
         // 3 4 then 1 2. The order of the offsets, not the order in the file, decides which rows
         // each strip fills.
         b.Shorts(273, {s + 2, s});
         b.Shorts(279, {2, 2});
       },
       {3, 4, 1, 2}},
      {"SHORT offsets for three strips at an offset", false, 1, 3, 8, "\1\2\3",
       [](TiffBuilder &b, uint32_t s) {
         b.Long(278, 1);
         b.Shorts(273, {s + 2, s + 1, s});
         b.Shorts(279, {1, 1, 1});
       },
       {3, 2, 1}},
      {"rows per strip 2^32-1 is one strip", false, 1, 3, 8, "\1\2\3",
       [](TiffBuilder &b, uint32_t s) {
         // The largest rows per strip covers all 3 rows with one strip, so the count of strips
         // works out to 1.
         b.Long(278, 0xffffffffu);
         b.Longs(273, {s});
         b.Longs(279, {3});
       },
       {1, 2, 3}},
      {"rows per strip 3 of height 10 is 4 strips", false, 1, 10, 8, std::string("\0\1\2\3\4\5\6\7\x08\x09", 10),
       [](TiffBuilder &b, uint32_t s) {
         b.Short(278, 3);
         // 10 rows at 3 per strip gives 4 strips of 3, 3, 3 and 1 rows, rounding up; the reversed
         // offsets put bytes 7 8 9 first.
         b.Longs(273, {s + 7, s + 4, s + 1, s});
         b.Longs(279, {3, 3, 3, 1});
       },
       {7, 8, 9, 4, 5, 6, 1, 2, 3, 0}},
      {"duplicated tags: the first counts", false, 2, 1, 8, "\5\6",
       [](TiffBuilder &b, uint32_t s) {
         b.Longs(273, {s});
         b.Longs(279, {2});
         b.Long(256, 2);  // comes before the fixture's own width of 7
       },
       {5, 6},
       7},
      {"a LONG bits per sample reads as 1", false, 8, 1, 0, "\xaa",
       [](TiffBuilder &b, uint32_t s) {
         b.Longs(273, {s});
         b.Longs(279, {1});
         // A LONG bits entry is read as 1 bit, as the case's bits of 0 means no SHORT entry
         // follows, so 0xaa decodes as eight alternating samples.
         b.Long(258, 8);
       },
       {1, 0, 1, 0, 1, 0, 1, 0}},
      {"fill order 2 reverses every strip byte", false, 8, 1, 1, "\x01",
       [](TiffBuilder &b, uint32_t s) {
         b.Longs(273, {s});
         b.Longs(279, {1});
         // Fill order 2 reverses the bits of each byte, so 0x01 is read as 0x80: a 1 followed by
         // seven 0s.
         b.Short(266, 2);
       },
       {1, 0, 0, 0, 0, 0, 0, 0}},
  };
  TempDir dir;
  for (const LayoutCase &c : cases) {
    TiffBuilder b(c.big);
    uint32_t strip = b.Blob(c.pixels);
    c.layout(b, strip);
    // Layout entries come first, so a width entry in the layout precedes this one and is the one
    // the reader keeps.
    b.Long(256, c.fixtureWidth != 0 ? c.fixtureWidth : c.width);
    b.Long(257, c.height);
    // Bits 0 leaves the bits entry out, so any bits the reader sees come from the layout.
    if (c.bits) b.Short(258, static_cast<uint16_t>(c.bits));
    b.Short(262, 1);
    std::string path = dir / "l.tif";
    testcommon::WriteFile(path, b.Finish());
    SCOPED_TRACE(c.name);
    RunResult r = RunFunction([&] {
      Image img = ReadOurs(path);
      // The samples are printed from the child, so a read that ends the process shows up as status
      // and message instead of stopping the test.
      for (uint16_t v : img.samples) printf("%u ", v);
    });
    std::string want;
    for (uint16_t v : c.expected) want += std::to_string(v) + " ";
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, want);
  }
}

// Holds the address space to what the process uses now plus 256 MiB, so
// that any larger allocation fails, then reads path in full.
RunResult ReadWithLittleMemory(const std::string &path, bool description) {
  return RunFunction([&] {
    long pages = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    // The first field of /proc/self/statm is the total program size in pages. Exit codes 99 and 98
    // mark a failed setup, distinct from the reader's status 1.
    if (statm == nullptr || fscanf(statm, "%ld", &pages) != 1) _exit(99);
    fclose(statm);
    struct rlimit limit;
    // The current size in bytes plus 256 MiB becomes both the soft and the hard limit, so the
    // reader cannot raise it back.
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + (256L << 20));
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(98);
    int w, h;
    ImageRows rows;
    char *text;
    // A description case asks only for the description; the others ask only for the rows.
    ReadImageFile(path.c_str(), &w, &h, nullptr, description ? nullptr : &rows, description ? &text : nullptr);
  });
}

TEST(ReadImageFile, AllocationFailuresNameWhatWasAllocated) {
  TempDir dir;
  struct Case {
    const char *name;
    Fixture fixture;
    bool description;
    const char *message;
  };
  // LZW strips large enough to hold 2^31 - 1 bytes of samples, so that the
  // image is refused for memory, not for its strips.
  Fixture tall;
  tall.width = 1;
  // 2^31 - 1 rows of 1 sample each; the compression entry 5 lets a 700000-byte strip stand for
  // them.
  tall.height = 0x7fffffffu;
  tall.pixels = std::string(700000, '\0');
  tall.extra.push_back([](TiffBuilder &b, uint32_t) { b.Short(259, 5); });
  // wide copies tall's LZW entry and pixels, swapping width and height.
  Fixture wide = tall;
  wide.width = 0x7fffffffu;
  wide.height = 1;
  const Case cases[] = {
      {"description of 2^32 - 1 bytes", With([](TiffBuilder &b, uint32_t) { b.Entry(270, 2, 0xffffffffu, 8); }), true,
       "no allocatable memory for image description."},
      {"row pointers of a 2^31 - 1 row image", tall, false, "no allocatable memory for cell."},
      {"a row of 2^31 - 1 samples", wide, false, "no allocatable memory for cell."},
  };
  for (const Case &c : cases) {
    std::string path = dir / "big.tif";
    testcommon::WriteFile(path, c.fixture.Build());
    RunResult r = ReadWithLittleMemory(path, c.description);
    EXPECT_EQ(r.status, 1) << c.name;
    // Sanitizer reports are removed before the message is compared.
    EXPECT_EQ(testcommon::WithoutSanitizerLines(r.err), path + " : " + c.message + "\n") << c.name;
  }
}

// Ten million rows would take more than the 256 MiB left to the process one
// block at a time; a strip that cannot fill them is found before any of
// them is allocated.
TEST(ReadImageFile, RowsAreNotAllocatedForAShortStrip) {
  TempDir dir;
  std::string path = dir / "tall.tif";
  Fixture f;
  f.width = 1;
  // 10 million 1-byte rows against a 12-byte strip: the strip is short by almost all of them.
  f.height = 10000000;
  testcommon::WriteFile(path, f.Build());
  RunResult r = ReadWithLittleMemory(path, false);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(testcommon::WithoutSanitizerLines(r.err), path + " : too few codes.\n");
}

// A file cut short anywhere ends with the reader's message and status 1, or
// still reads when what is gone is not needed; never anything else.
TEST(ReadImageFile, TruncatedAnywhereEndsCleanly) {
  TempDir dir;
  // No compression, LZW and PackBits, each with 3 rows per strip, so the 7 rows lie in 3 strips.
  const int compressions[] = {1, 5, 32773};
  for (int compression : compressions) {
    testcommon::TiffOptions o;
    o.compression = compression;
    o.rowsPerStrip = 3;
    std::string whole = dir / "whole.tif";
    testcommon::WriteTiff(whole, RandomImage(9, 7, 8, static_cast<unsigned>(compression)), o);
    const std::string bytes = testcommon::ReadFile(whole);
    // Each prefix, from the empty file up to one byte short of the whole, is read in full.
    for (size_t n = 0; n < bytes.size(); ++n) {
      std::string path = dir / "cut.tif";
      testcommon::WriteFile(path, bytes.substr(0, n));
      RunResult r = ReadInChild(path);
      SCOPED_TRACE("compression " + std::to_string(compression) + ", " + std::to_string(n) + " bytes");
      // A cut that only removes bytes the reader does not need can still read with status 0.
      if (r.status == 0) continue;
      EXPECT_EQ(r.status, 1);
      const std::string prefix = path + " : ";
      // Even a fatal message must be at least as long as "path : ".
      ASSERT_GE(r.err.size(), prefix.size());
      // The last line is the fatal one; warnings may precede it.
      size_t last = r.err.rfind('\n', r.err.size() - 2);
      // With no earlier newline, the last line starts at position 0.
      last = last == std::string::npos ? 0 : last + 1;
      EXPECT_EQ(r.err.compare(last, prefix.size(), prefix), 0) << r.err;
      EXPECT_EQ(r.err.find("(warning)", last), std::string::npos) << r.err;
    }
  }
}

}  // namespace
