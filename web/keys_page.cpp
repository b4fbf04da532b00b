// Makes the page's key list and help table from the plug-in's key table:
//   keys_page TEMPLATE_HTML OUT_HTML
// OUT_HTML is the template with the line holding kRowsMarker replaced by one
// help table row per key, and the line holding kCodesMarker by a script that
// defines kGlimmeraxKeys: the browser's name and the Windows virtual-key code
// of each key the page passes to the plug-in.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "overlays/keys.h"

static constexpr const char* kRowsMarker = "<!-- the plug-in's keys -->";
static constexpr const char* kCodesMarker = "<!-- the plug-in's key codes -->";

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

static void Rows(std::ostream& html, const std::string& indent) {
  for (const KeyRow& row : kKeys)
    html << indent << "<tr><td>" << Html(row.name) << "</td><td>" << Html(row.does) << "</td></tr>\n";
}

static void Codes(std::ostream& html, const std::string& indent) {
  html << indent << "<script>const kGlimmeraxKeys = [";
  const char* comma = "";
  for (const KeyRow& row : kKeys) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%02x", row.virtual_key);
    html << comma << "['" << BrowserKey(row.name) << "', " << code << "]";
    comma = ", ";
  }
  html << "];</script>\n";
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: keys_page TEMPLATE_HTML OUT_HTML\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "keys_page: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream html;
  std::string line;
  int rows = 0, codes = 0;
  while (std::getline(in, line)) {
    const std::size_t at_rows = line.find(kRowsMarker), at_codes = line.find(kCodesMarker);
    if (at_rows != std::string::npos) {
      Rows(html, line.substr(0, at_rows));
      ++rows;
    } else if (at_codes != std::string::npos) {
      Codes(html, line.substr(0, at_codes));
      ++codes;
    } else {
      html << line << "\n";
    }
  }
  if (rows != 1 || codes != 1) {
    std::cerr << "keys_page: " << argv[1] << " needs one line " << kRowsMarker << " and one " << kCodesMarker << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << html.str();
  out.close();
  if (!out) {
    std::cerr << "keys_page: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
