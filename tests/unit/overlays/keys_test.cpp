// The key table: one row a key, and the README's table of keys holds to it.
#include "overlays/keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Cells of the rows of the README's table headed by `header`, without the
// separator line.
std::vector<std::vector<std::string>> ReadmeTable(const std::string& header) {
  std::ifstream in(GLIMMERAX_SOURCE_DIR "/README.md");
  std::vector<std::vector<std::string>> rows;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside) {
      inside = line == header;
      if (inside) std::getline(in, line);  // |---|---|
      continue;
    }
    if (line.empty() || line[0] != '|') break;
    std::vector<std::string> cells;
    std::stringstream cut(line.substr(1));
    std::string cell;
    while (std::getline(cut, cell, '|')) cells.push_back(cell.substr(1, cell.size() - 2));
    rows.push_back(cells);
  }
  return rows;
}

TEST(KeyTableTest, TheReadmeListsEveryKeyAsTheTableHasIt) {
  const auto rows = ReadmeTable("| key | what it does | line on the help screen |");
  ASSERT_EQ(rows.size(), std::size(kKeys)) << "the README's table of keys has a row per key";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const KeyRow& key = kKeys[i];
    SCOPED_TRACE(key.name);
    ASSERT_EQ(rows[i].size(), 3u);
    EXPECT_EQ(rows[i][0], key.name);
    EXPECT_EQ(rows[i][1], key.does);
    EXPECT_EQ(rows[i][2], key.help ? "\"" + std::string(key.name) + ": " + key.help + "\"" : "none");
  }
}

// A second row of a key or a name would never be reached, or be listed twice.
TEST(KeyTableTest, EachKeyHasOneRowAndAPress) {
  std::set<unsigned> codes;
  std::set<std::string> names;
  for (const KeyRow& key : kKeys) {
    SCOPED_TRACE(key.name);
    EXPECT_TRUE(codes.insert(key.virtual_key).second);
    EXPECT_TRUE(names.insert(key.name).second);
    EXPECT_NE(key.press, nullptr);
    EXPECT_EQ(FindKey(key.virtual_key), &key);
  }
  EXPECT_EQ(FindKey(plat::kVkF9), nullptr);
}

}  // namespace
