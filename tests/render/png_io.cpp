// PNG files of frames, through the shared PNG reader and writer.
#include "formats/png.h"
#include "host.h"

namespace render {

namespace {

constexpr int kLargestSide = 8192;

}  // namespace

bool WritePng(const std::string& path, const Frame& frame, std::string* error) {
  if (frame.rgba.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * formats::kPngRgba) {
    if (error) *error = "no frame to write";
    return false;
  }
  // Frames are RGBA; the files are RGB.
  formats::PngOptions options;
  options.alpha = false;
  return formats::WritePng(path, {frame.rgba.data(), frame.width, frame.height, formats::kPngRgba}, options, error);
}

bool ReadPng(const std::string& path, Frame* frame, std::string* error) {
  formats::PngImage image;
  if (!formats::ReadPng(path, kLargestSide, &image, error)) return false;
  frame->width = image.width;
  frame->height = image.height;
  frame->rgba = std::move(image.rgba);
  frame->number = 0;
  return true;
}

}  // namespace render
