// PNG files of frames, through the shared PNG reader and writer.
#include "host.h"
#include "lib/png_file.h"

namespace render {

namespace {

constexpr int kLargestSide = 8192;

}  // namespace

bool WritePng(const std::string& path, const Frame& frame, std::string* error) {
  if (frame.rgba.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * png::kPngRgba) {
    if (error) *error = "no frame to write";
    return false;
  }
  // Frames are RGBA; the files are RGB.
  png::PngOptions options;
  options.alpha = false;
  return png::WritePng(path, {frame.rgba.data(), frame.width, frame.height, png::kPngRgba}, options, error);
}

bool ReadPng(const std::string& path, Frame* frame, std::string* error) {
  png::PngImage image;
  if (!png::ReadPng(path, kLargestSide, &image, error)) return false;
  frame->width = image.width;
  frame->height = image.height;
  frame->rgba = std::move(image.rgba);
  frame->number = 0;
  return true;
}

}  // namespace render
