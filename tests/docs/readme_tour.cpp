// The README's C++ tour, kept true: this tool turns the tour's code blocks into one
// program and compares what that program prints with the output the README shows.
//
//   readme_tour program README.md OUT.cpp   writes the program: each block a function
//                                           (a block with its own main() renamed), run
//                                           in order, each output headed "== block N"
//   readme_tour compare README.md OUTPUT    exit 0 when OUTPUT is what the README shows
//
// A block's shown output is the ```text block right after it or, for a block without
// one, its comment lines that follow a line writing to std::cout. A shown line ending
// in "..." is the beginning of the printed line.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kTour = "## The five-minute tour";

struct Block {
  std::vector<std::string> code;
  std::vector<std::string> shown;
};

std::vector<std::string> Lines(std::istream& in) {
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Blocks: the ```cpp blocks of the tour section, each with the output it shows.
std::vector<Block> Blocks(const std::vector<std::string>& readme) {
  std::vector<Block> blocks;
  std::size_t i = 0;
  while (i < readme.size() && readme[i] != kTour) ++i;
  for (++i; i < readme.size() && !readme[i].starts_with("## "); ++i) {
    const bool cpp = readme[i] == "```cpp";
    if (!cpp && readme[i] != "```text") continue;
    std::vector<std::string> body;
    for (++i; i < readme.size() && readme[i] != "```"; ++i) body.push_back(readme[i]);
    if (cpp) {
      blocks.push_back({std::move(body), {}});
    } else if (!blocks.empty() && blocks.back().shown.empty()) {
      blocks.back().shown = std::move(body);
    }
  }
  for (Block& block : blocks) {
    if (!block.shown.empty()) continue;
    bool after_output = false;
    for (const std::string& line : block.code) {
      const std::size_t text = line.find_first_not_of(' ');
      if (text != std::string::npos && line.compare(text, 3, "// ") == 0 && after_output) {
        block.shown.push_back(line.substr(text + 3));
        continue;
      }
      after_output = line.find("std::cout") != std::string::npos;
    }
  }
  return blocks;
}

std::string Heading(std::size_t n) { return "== block " + std::to_string(n + 1); }

int WriteProgram(const std::vector<Block>& blocks, const char* path) {
  std::ostringstream includes, functions, calls;
  for (std::size_t n = 0; n < blocks.size(); ++n) {
    bool own_main = false;
    std::ostringstream body;
    for (const std::string& line : blocks[n].code) {
      if (line.starts_with("#include")) {
        includes << line << "\n";
      } else if (line.starts_with("int main()")) {
        own_main = true;
        body << "void Block" << n + 1 << "()" << line.substr(10) << "\n";
      } else {
        body << line << "\n";
      }
    }
    if (own_main) {
      functions << body.str() << "\n";
    } else {
      functions << "void Block" << n + 1 << "() {\n" << body.str() << "}\n\n";
    }
    calls << "  std::cout << \"" << Heading(n) << "\\n\";\n  Block" << n + 1 << "();\n";
  }
  std::ofstream out(path);
  out << "// Written by readme_tour from the README's tour; edit the README, not this.\n"
      << includes.str() << "#include <iostream>\n\n"
      << functions.str() << "int main() {\n"
      << calls.str() << "}\n";
  return out ? 0 : 1;
}

int Compare(const std::vector<Block>& blocks, const std::vector<std::string>& printed) {
  std::vector<std::string> shown;
  for (std::size_t n = 0; n < blocks.size(); ++n) {
    shown.push_back(Heading(n));
    shown.insert(shown.end(), blocks[n].shown.begin(), blocks[n].shown.end());
  }
  int failures = 0;
  for (std::size_t i = 0; i < std::max(shown.size(), printed.size()); ++i) {
    const std::string expected = i < shown.size() ? shown[i] : "(nothing)";
    const std::string actual = i < printed.size() ? printed[i] : "(nothing)";
    const bool cut = expected.ends_with("...");
    const bool same =
        cut ? actual.starts_with(expected.substr(0, expected.size() - 3)) : actual == expected;
    if (!same) {
      std::cerr << "line " << i + 1 << ": the README shows\n  " << expected
                << "\nthe tour prints\n  " << actual << "\n";
      ++failures;
    }
  }
  if (failures == 0)
    std::cout << "the README's tour prints what it shows (" << shown.size() << " lines)\n";
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: readme_tour program|compare README.md FILE\n";
    return 2;
  }
  std::ifstream readme_file(argv[2]);
  const std::vector<Block> blocks = Blocks(Lines(readme_file));
  if (blocks.empty()) {
    std::cerr << "readme_tour: no C++ block under \"" << kTour << "\" in " << argv[2] << "\n";
    return 2;
  }
  const std::string_view mode = argv[1];
  if (mode == "program") return WriteProgram(blocks, argv[3]);
  std::ifstream output(argv[3]);
  if (mode == "compare" && output) return Compare(blocks, Lines(output));
  std::cerr << "readme_tour: cannot " << mode << " " << argv[3] << "\n";
  return 2;
}
