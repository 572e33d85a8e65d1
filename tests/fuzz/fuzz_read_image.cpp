// Fuzz target: ReadImageFile on a file holding the input, asked once for the
// header and the description, as the slice lister asks, and once for the
// samples, as the single-image programs ask.  A fatal end is expected for
// bad input; it must be status 1 with one known "path : message" line last.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guard.h"
#include "imaging.h"

namespace {

const char *const kFatal[] = {
    "file not found.",
    "unexpected end of file.",
    "bad magic number.",
    "no image file directory.",
    "missing image size.",
    "too large image size.",
    "bad bits per sample.",
    "no allocatable memory for image description.",
    "missing image description.",
    "unknown image compression method.",
    "bad photometric interpretation.",
    "unknown fill order.",
    "bad samples per pixel.",
    "bad rows per strip.",
    "bad planar configuration.",
    "unknown differencing predictor.",
    "no allocatable memory for cell.",
    "no allocatable memory for strip offset.",
    "no allocatable memory for strip bytes count.",
    "missing strip offset.",
    "missing strip bytes count.",
    "bad number of strip offset.",
    "bad number of strip bytes count.",
    "too few codes.",
    "MPB too few codes.",
    "LZW too few codes.",
    "LZW unexpected end of code.",
    "LZW bad code after clear code.",
    "LZW missing clear code.",
    "LZW bad code.",
};

const char *const kWarning[] = {
    "too many codes",    "MPB too many data", "MPB too many code",
    "LZW too many data", "LZW too many code", "LZW missing end of code",
};

template <size_t N>
bool OneOf(const std::string &text, const char *const (&list)[N]) {
  for (const char *item : list)
    if (text == item) return true;
  return false;
}

MemFile input;

// Every line is "path : text": known warnings, then, for a fatal end only,
// exactly one known fatal message as the last line.
void CheckMessages(const Outcome &o) {
  if (!o.returned && o.status != 1) FuzzFail("exit status other than 1", o.messages);
  const std::string prefix = std::string(input.path) + " : ";
  const std::string warning = " (warning).";
  bool fatal = false;
  size_t pos = 0;
  while (pos < o.messages.size()) {
    size_t end = o.messages.find('\n', pos);
    if (end == std::string::npos) FuzzFail("message without a newline", o.messages);
    std::string line = o.messages.substr(pos, end - pos);
    pos = end + 1;
    if (fatal) FuzzFail("a line after the fatal message", o.messages);
    if (line.compare(0, prefix.size(), prefix) != 0) FuzzFail("message without the path", o.messages);
    std::string text = line.substr(prefix.size());
    if (text.size() > warning.size() && text.compare(text.size() - warning.size(), warning.size(), warning) == 0) {
      if (!OneOf(text.substr(0, text.size() - warning.size()), kWarning)) FuzzFail("unknown warning", o.messages);
      continue;
    }
    if (!OneOf(text, kFatal)) FuzzFail("unknown fatal message", o.messages);
    // The input file always exists: failing to open it means that an earlier
    // call left files open.
    if (text == "file not found.") FuzzFail("input file not opened", o.messages);
    fatal = true;
  }
  if (fatal == o.returned) FuzzFail(o.returned ? "fatal message but returned" : "exit without a fatal message", o.messages);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (input.fd < 0) input = MakeMemFile("image.tif");
  SetMemFile(input, data, size);

  int w = 0, h = 0, bits = 0;
  char *description = nullptr;
  Outcome header = Guarded([&] { ReadImageFile(input.path, &w, &h, &bits, nullptr, &description); });
  CheckMessages(header);
  if (header.returned) {
    if (w < 1 || h < 1 || bits < 1 || bits > 16) FuzzFail("header out of range", header.messages);
    free(description);
  }

  // Tall images are read too: the reader allocates their rows only once it
  // knows that the strips can fill them, so a short file claiming many rows
  // ends quickly.
  int w2 = 0, h2 = 0;
  ImageRows rows = nullptr;
  Outcome samples = Guarded([&] { ReadImageFile(input.path, &w2, &h2, nullptr, &rows, nullptr); });
  CheckMessages(samples);
  if (!samples.returned) return 0;
  if (header.returned && (w2 != w || h2 != h)) FuzzFail("size differs between the two reads", samples.messages);
  // Every sample, the predictor's sums included, has at most the file's bits:
  // the OR of all samples stays below 2^bits.
  const unsigned limit = header.returned ? 65535u >> (16 - bits) : 65535u;
  unsigned all = 0;
  for (int y = 0; y < h2; ++y) {
    for (int x = 0; x < w2; ++x) all |= rows[y][x];
    free(rows[y]);
  }
  if (all > limit) FuzzFail("sample wider than its bits", samples.messages);
  free(rows);
  return 0;
}
