// PNG files of frames through libpng.
#include <png.h>

#include <cstdio>
#include <memory>

#include "host.h"

namespace render {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

bool WritePng(const std::string& path, const Frame& frame, std::string* error) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgba.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4) {
    if (error) *error = "no frame to write";
    return false;
  }
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    if (error) *error = "cannot create " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    if (error) *error = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (error) *error = "cannot write " + path;
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_filler(png, 0, PNG_FILLER_AFTER);  // rows are RGBA; the file is RGB
  for (int y = 0; y < frame.height; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) * 4;
    png_write_row(png, const_cast<png_bytep>(&frame.rgba[at]));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, Frame* frame, std::string* error) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (error) *error = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (error) *error = "not a readable PNG: " + path;
    return false;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  constexpr png_uint_32 kLargest = 8192;
  if (width == 0 || height == 0 || width > kLargest || height > kLargest) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (error) *error = "unexpected image size in " + path;
    return false;
  }
  // Whatever the file holds, read it as 8-bit RGBA.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (error) *error = "unexpected pixel layout in " + path;
    return false;
  }
  frame->width = static_cast<int>(width);
  frame->height = static_cast<int>(height);
  frame->rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  frame->number = 0;
  for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, &frame->rgba[static_cast<std::size_t>(y) * width * 4], nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace render
