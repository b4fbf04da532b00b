// Makes the page's key list and help table from the plug-in's key table:
//   keys_page TEMPLATE_HTML OUT_HTML OUT_JS
// OUT_JS defines kGlimmeraxKeys, the browser's name and the Windows
// virtual-key code of each key the page passes to the plug-in. OUT_HTML is
// the template with the line holding kMarker replaced by one table row per key.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "overlays/keys.h"

static constexpr const char* kMarker = "<!-- the plug-in's keys -->";

// KeyboardEvent.key of a key the table names.
static std::string BrowserKey(const std::string& name) { return name == "Esc" ? "Escape" : name; }

static std::string Html(const char* text) {
  std::string out;
  for (const char* c = text; *c; ++c) {
    switch (*c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += *c;
    }
  }
  return out;
}

static bool Write(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) std::cerr << "keys_page: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: keys_page TEMPLATE_HTML OUT_HTML OUT_JS\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "keys_page: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream html;
  std::string line;
  bool marked = false;
  while (std::getline(in, line)) {
    const std::size_t at = line.find(kMarker);
    if (at == std::string::npos) {
      html << line << "\n";
      continue;
    }
    marked = true;
    const std::string indent = line.substr(0, at);
    for (const KeyRow& row : kKeys)
      html << indent << "<tr><td>" << Html(row.name) << "</td><td>" << Html(row.does) << "</td></tr>\n";
  }
  if (!marked) {
    std::cerr << "keys_page: " << argv[1] << " has no line " << kMarker << "\n";
    return 1;
  }

  std::ostringstream js;
  js << "// Made by the build from the plug-in's key table: the browser's name and\n"
        "// the Windows virtual-key code of each key the page passes to the plug-in.\n"
        "'use strict';\n"
        "const kGlimmeraxKeys = [\n";
  for (const KeyRow& row : kKeys) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%02x", row.virtual_key);
    js << "  ['" << BrowserKey(row.name) << "', " << code << "],\n";
  }
  js << "];\n";

  return Write(argv[2], html.str()) && Write(argv[3], js.str()) ? 0 : 1;
}
