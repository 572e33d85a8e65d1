#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging.h"
#include "testcommon.h"

namespace {

using testcommon::Image;
using testcommon::RunFunction;
using testcommon::RunResult;
using testcommon::TempDir;

// A program's frame: one block of samples with row pointers into it.
struct Frame {
  int nx, ny;
  std::vector<uint16_t> samples;
  std::vector<uint16_t *> rows;
  Frame(int width, int height, uint16_t fill)
      : nx(width), ny(height), samples(static_cast<size_t>(width) * height, fill), rows(height) {
    for (int j = 0; j < height; ++j) rows[j] = samples.data() + static_cast<size_t>(j) * width;
  }
  uint16_t at(int x, int y) const { return rows[y][x]; }
};

// A slice whose samples all differ from 0 and use the whole depth.
Image Pattern(int width, int height, int bits) {
  Image img = testcommon::MakeImage(width, height, bits);
  unsigned top = (1u << bits) - 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) img.at(x, y) = static_cast<uint16_t>(1 + (x * 37u + y * 101u) % top);
  return img;
}

// Counts the frame samples that are not the slice at the top-left and 0
// elsewhere.
int Mismatches(const Frame &f, const Image &slice) {
  int bad = 0;
  for (int y = 0; y < f.ny; ++y)
    for (int x = 0; x < f.nx; ++x) {
      uint16_t want = x < slice.width && y < slice.height ? slice.at(x, y) : 0;
      if (f.at(x, y) != want) ++bad;
    }
  return bad;
}

struct SliceCase {
  int width, height, bits;
};

TEST(SliceRead, SlicesArePaddedIntoTheReusedFrame) {
  TempDir tmp;
  // Every depth keeps its raw values; the frame is never cleared between
  // reads, so each read must clear what the one before left.
  const SliceCase cases[] = {{9, 7, 16}, {4, 7, 1}, {9, 3, 12}, {1, 1, 8}, {5, 6, 4}, {9, 7, 8}, {2, 2, 16}};
  Frame frame(9, 7, 0xBEEF);
  for (const SliceCase &c : cases) {
    std::string path = tmp / "s.tif";
    Image slice = Pattern(c.width, c.height, c.bits);
    testcommon::WriteTiff(path, slice);
    ReadSliceImage(path.c_str(), frame.nx, frame.ny, frame.rows.data());
    EXPECT_EQ(Mismatches(frame, slice), 0) << c.width << "x" << c.height << " at " << c.bits << " bits";
  }
}

TEST(SliceRead, StackOfDifferentSizes) {
  TempDir tmp;
  std::string dir = tmp / "stack";
  mkdir(dir.c_str(), 0777);
  const Image wide = Pattern(120, 60, 16), tall = Pattern(100, 80, 8);
  testcommon::WriteTiff(dir + "/1.tif", tall);
  testcommon::WriteTiff(dir + "/2.tif", wide, {5, 2});  // LZW with predictor
  testcommon::WriteTiff(dir + "/3.tif", tall, {32773});
  RunResult r = RunFunction([&] {
    int nx, ny, count;
    char **paths = CheckSliceImages(dir.c_str(), "--n", &nx, &ny, &count, nullptr);
    printf("%d %d %d\n", nx, ny, count);
    Frame frame(nx, ny, 0xFFFF);
    const Image *want[] = {&tall, &wide, &tall};
    for (int i = 0; i < count; ++i) {
      ReadSliceImage(paths[i], nx, ny, frame.rows.data());
      printf("%d\n", Mismatches(frame, *want[i]));
    }
  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "120 80 3\n0\n0\n0\n");
}

struct TooLargeCase {
  int width, height;
};

TEST(SliceRead, SliceLargerThanTheFrameEndsTheRun) {
  TempDir tmp;
  // A path longer than any fixed message buffer would hold.
  std::string dir = tmp.path();
  for (int i = 0; i < 6; ++i) {
    dir += "/" + std::string(200, static_cast<char>('k' + i));
    mkdir(dir.c_str(), 0777);
  }
  const TooLargeCase cases[] = {{11, 10}, {10, 11}, {11, 11}, {2000, 1}};
  for (const TooLargeCase &c : cases) {
    for (const std::string &path : {tmp / "big.tif", dir + "/big.tif"}) {
      testcommon::WriteTiff(path, Pattern(c.width, c.height, 8));
      RunResult r = RunFunction([&] {
        Frame frame(10, 10, 0);
        ReadSliceImage(path.c_str(), frame.nx, frame.ny, frame.rows.data());
      });
      EXPECT_EQ(r.status, 1) << c.width << "x" << c.height;
      EXPECT_EQ(r.err, path + " : bad image size.\n") << c.width << "x" << c.height;
    }
  }
}

// A slice too large for the frame whose samples are faulty too: the fault of
// the samples is told, as a whole read finds it before the size is compared;
// one that fits is decoded with its warnings and its rest of frame cleared.
TEST(SliceRead, FaultsOfTheSamplesComeBeforeTheSize) {
  TempDir tmp;
  struct Case {
    const char *what;
    uint32_t width;
    const char *err;
    int status;
  };
  const Case cases[] = {
      {"too large, strip short", 11, " : too few codes.\n", 1},
      {"fits, strip long", 3, " : too many codes (warning).\n", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = tmp / "s.tif";
    testcommon::TiffBuilder b;
    const uint32_t rowBytes = c.width;
    // Short for the wide slice (one byte missing), one byte too many for the narrow one.
    const uint32_t strip = b.Blob(std::string(c.status == 1 ? 2 * rowBytes - 1 : 2 * rowBytes + 1, '\5'));
    b.Long(256, c.width);
    b.Long(257, 2);
    b.Short(258, 8);
    b.Short(262, 1);
    b.Long(273, strip);
    b.Long(279, c.status == 1 ? 2 * rowBytes - 1 : 2 * rowBytes + 1);
    testcommon::WriteFile(path, b.Finish());
    RunResult r = RunFunction([&] {
      Frame frame(10, 4, 9);
      ReadSliceImage(path.c_str(), frame.nx, frame.ny, frame.rows.data());
      int fives = 0, zeros = 0, others = 0;
      for (uint16_t *row : frame.rows)
        for (int x = 0; x < frame.nx; ++x) ++(row[x] == 5 ? fives : row[x] == 0 ? zeros : others);
      printf("%d %d %d\n", fives, zeros, others);
    });
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, path + c.err);
    if (c.status == 0) {
      EXPECT_EQ(r.out, "6 34 0\n");
    }
  }
}

TEST(SliceRead, UnreadableSliceEndsWithTheReadersMessage) {
  TempDir tmp;
  std::string path = tmp / "gone.tif";
  RunResult r = RunFunction([&] {
    Frame frame(4, 4, 0);
    ReadSliceImage(path.c_str(), frame.nx, frame.ny, frame.rows.data());
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, path + " : file not found.\n");
}

}  // namespace
