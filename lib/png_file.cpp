// PNG files through libpng.
#include "lib/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace png {

namespace {

// Moves images between memory and PNG files through libpng, whose errors come back as a longjmp to
// the function that set the jump point. WritePng checks the pixels, opens the file and hands it to
// Encode, then counts flush and close as part of success. It clears errno before each step, so
// that Reason finds only that step's error. ReadPng checks the size before it allocates and has
// libpng convert the rows to four bytes a pixel.
constexpr int kBitDepth = 8;
constexpr png_uint_32 kOpaque = 0xFF;

void Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Why the last step failed: the system's reason, or the library's.
std::string Reason(const char* otherwise) { return errno ? std::strerror(errno) : otherwise; }

// libpng's own errors and warnings are kept for our message, not printed.
void KeepError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message ? message : "libpng error";
  // libpng does not allow an error handler to return; the jump lands at the setjmp in Encode,
  // which then returns false.
  png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

// The libpng part of writing; false when libpng reports an error, with its
// reason in `why`. Keeps no objects that need destroying across its longjmp.
bool Encode(std::FILE* file, const PngPixels& p, const PngOptions& o, std::string* why) {
  // `why` becomes the error pointer that KeepError writes through, so it must outlive the struct.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, why, KeepError, IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // The jump point is set only once both structs exist. After a jump setjmp returns 1 and the same
  // cleanup runs; `png` and `info` are not changed in between, so their values still hold.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  if (o.compression >= 0) png_set_compression_level(png, o.compression);
  if (o.sub_filter) png_set_filter(png, 0, PNG_FILTER_SUB);
  const bool alpha = o.alpha && p.channels == kPngRgba;
  png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), kBitDepth,
               alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Must follow png_write_info, because libpng looks at the colour type set there. It then skips
  // the fourth byte of each pixel, while the rows still advance by width x 4.
  if (p.channels == kPngRgba && !alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);  // RGBA rows, RGB file
  const std::size_t row_bytes = static_cast<std::size_t>(p.width) * p.channels;
  for (int y = 0; y < p.height; ++y) png_write_row(png, const_cast<png_bytep>(p.data + y * row_bytes));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const PngPixels& pixels, const PngOptions& options, std::string* error) {
  if (pixels.width <= 0 || pixels.height <= 0 || !pixels.data) {
    Fail(error, "cannot write " + path + ": the image is empty (" + std::to_string(pixels.width) + " x " +
                    std::to_string(pixels.height) + ")");
    return false;
  }
  if (pixels.channels != kPngRgb && pixels.channels != kPngRgba) {
    Fail(error, "cannot write " + path + ": " + std::to_string(pixels.channels) + " channels");
    return false;
  }
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    Fail(error, "cannot write " + path + ": " + Reason("cannot create it"));
    return false;
  }
  errno = 0;
  std::string why = "libpng error";
  // The flush brings out write errors still held in the buffer, such as a full disk, while their
  // errno can be told from that of the close.
  const bool written = Encode(file, pixels, options, &why) && std::fflush(file) == 0;
  // Taken before errno is cleared for the close; with errno at 0 it is libpng's message from
  // `why`.
  std::string reason = Reason(why.c_str());
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  if (written) reason = Reason("cannot close it");
  std::error_code ignored;
  if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);  // not a device
  Fail(error, "cannot write " + path + ": " + reason);
  return false;
}

bool ReadPng(const std::string& path, int largest, PngImage* image, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    Fail(error, "cannot open " + path);
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    Fail(error, "out of memory");
    return false;
  }
  // A libpng error from here on lands in this branch, even one in a late row, when `image` already
  // has its size and earlier rows: use `image` only after true.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    Fail(error, "not a readable PNG: " + path);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // A limit of zero or below becomes 0, which refuses every image instead of turning into a huge
  // unsigned bound.
  const auto bound = static_cast<png_uint_32>(largest > 0 ? largest : 0);
  if (width == 0 || height == 0 || width > bound || height > bound) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    Fail(error, "unexpected image size in " + path);
    return false;
  }
  // Whatever the file holds, read it as 8-bit RGBA.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Adds an opaque fourth byte only where the pixels have no alpha; alpha from the file is kept.
  png_set_filler(png, kOpaque, PNG_FILLER_AFTER);
  // Without this update png_get_rowbytes would still give the row size before the conversions.
  png_read_update_info(png, info);
  // The buffer is sized for four bytes a pixel, so a longer row would be written past its end.
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * kPngRgba) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    Fail(error, "unexpected pixel layout in " + path);
    return false;
  }
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->rgba.assign(static_cast<std::size_t>(width) * height * kPngRgba, 0);
  for (png_uint_32 y = 0; y < height; ++y)
    png_read_row(png, &image->rgba[static_cast<std::size_t>(y) * width * kPngRgba], nullptr);
  // Reads on to the end chunk, so a file cut off after its last row is still refused.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

}  // namespace png
