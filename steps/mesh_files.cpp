/*
 * Writes binary mesh data: OpenOutput and CloseOutput bracket a stream, the Put helpers emit bytes
 * little-endian on any host, and the STL writer builds each facet from FacetNormal, corner floats
 * and a colour word. PutSTLHead must come before the facets, carrying the count the caller then
 * writes.
 */
#include "mesh_files.h"

#include <initializer_list>

#include "imaging.h"

FILE *OpenOutput(const char *name) {
  // Any name starting with '-' selects stdout, so such a name can never be a file.
  if (name[0] == '-') return stdout;
  FILE *stream = OpenOutputFile(name);
  if (stream == nullptr) Error("file not stored.");
  return stream;
}

void CloseOutput(FILE *stream) {
  bool failed = fflush(stream) != 0 || ferror(stream) != 0;
  // A file that failed stays a temporary, which the exit removes.
  if (stream != stdout && !failed) failed = !CommitOutputFile(stream);
  if (failed) Error("file not stored.");
}

// Short writes are not checked here; CloseOutput's ferror test reports them.
void PutN(FILE *stream, const void *address, size_t n) { fwrite(address, 1, n, stream); }

void PutR(FILE *stream, const void *address, size_t n) {
  const unsigned char *bytes = static_cast<const unsigned char *>(address);
  // n must not exceed 8, the buffer's size; the callers here pass 2 or 4.
  unsigned char reversed[8];
  for (size_t k = 0; k < n; ++k) reversed[k] = bytes[n - 1 - k];
  fwrite(reversed, 1, n, stream);
}

namespace {

void PutLittle(FILE *stream, const void *address, size_t n) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  PutN(stream, address, n);
#else
  PutR(stream, address, n);
#endif
}

}  // namespace

void Put4(FILE *stream, const void *address) { PutLittle(stream, address, 4); }

void PutFloat(FILE *stream, int64_t value) {
  // A float holds integers exactly only up to 2^24, so larger coordinates or normal components are
  // rounded.
  const float f = static_cast<float>(value);
  Put4(stream, &f);
}

void FacetNormal(const int *X, const int *Y, const int *Z, int a, int b, int c, int64_t n[3]) {
  // 64-bit products: exact for any frame, where 32 bits would overflow once
  // a side of the stack reaches 32768.
  const int64_t ux = int64_t{X[b]} - X[a], uy = int64_t{Y[b]} - Y[a], uz = int64_t{Z[b]} - Z[a];
  const int64_t wx = int64_t{X[c]} - X[a], wy = int64_t{Y[c]} - Y[a], wz = int64_t{Z[c]} - Z[a];
  n[0] = uy * wz - uz * wy;
  n[1] = uz * wx - ux * wz;
  n[2] = ux * wy - uy * wx;
}

void PutSTLHead(FILE *stream, uint32_t facets) {
  for (int k = 0; k < 80; ++k) putc(0, stream);
  Put4(stream, &facets);
}

void PutSTLFacet(FILE *stream, const int *X, const int *Y, const int *Z, int a, int b, int c) {
  int64_t n[3];
  FacetNormal(X, Y, Z, a, b, c, n);
  for (int64_t component : n) PutFloat(stream, component);
  for (int p : {a, b, c}) {
    PutFloat(stream, X[p]);
    PutFloat(stream, Y[p]);
    PutFloat(stream, Z[p]);
  }
  // 5-bit colour channels: red for an x component, green for y, blue for z.
  uint16_t attribute = 0x8000;
  // A normal (0, 0, 5) gives 0x8000 | 0x001F = 0x801F, pure blue.
  if (n[0] != 0) attribute |= 0x7C00;
  if (n[1] != 0) attribute |= 0x03E0;
  if (n[2] != 0) attribute |= 0x001F;
  PutLittle(stream, &attribute, 2);
}
