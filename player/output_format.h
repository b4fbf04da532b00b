// The kinds of headless output as one table: what each is made of, what it
// asks of the frames, and how ffmpeg makes it. Adding a kind is a row here.
#pragma once

#include <string>

struct OutputFormat {
  const char* name;          // for messages: "an .mp4", "a PNG folder"
  const char* extension;     // of a file output, lower case (".mp4"); empty for the folder
  bool folder;               // numbered PNG files in a folder; otherwise one file made by ffmpeg
  bool music;                // the music is muxed in
  bool even_sides;           // width and height must be even (a yuv420p picture)
  const char* container;     // ffmpeg's -f for the file
  const char* const* video;  // ffmpeg's arguments for the picture, ending in null
  const char* const* audio;  // ffmpeg's arguments for the music, ending in null
};

// The kind a name asks for: an extension of the table (any letter case) is
// that file kind; a name ending in '/' or whose last part has no extension is
// a PNG folder. Null for any other extension (an existing folder of that name
// may still be used as a folder: see PngFolderFormat).
const OutputFormat* OutputFormatOf(const std::string& output);
const OutputFormat& PngFolderFormat();

// The extension of a name's last part ("take.2" gives ".2"); empty for none.
std::string OutputExtension(const std::string& output);
