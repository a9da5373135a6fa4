// SPDX-License-Identifier: MIT
// Worst-case stack of the compact encoder, from the compiler's own figures.
//
// The compact source is compiled once more with -fstack-usage and
// -fcallgraph-info=su (gcc 12 and later); that writes a call graph in which
// every function carries its frame size. This program walks the graph from
// each public entry, sums the frames along the deepest chain, prints the
// chain and fails when a total exceeds the budget or when a frame has no
// bound (a variable-length array or alloca), an indirect call appears or the
// graph recurses: any of those would leave the stack unbounded.
//
// Usage: compact_stack_usage <callgraph.ci | object.o> <budget bytes> <entry>...
// (for an object, the graph beside it, with .ci in place of .o, is read)
// Library functions the encoder calls (memset, memcpy, strlen, abs) have no
// figure in the graph; they are listed and counted as 0.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Node {
    std::string name;       // the readable first line of the label
    long bytes = -1;        // frame size; -1 when the graph has no figure
    std::string qualifier;  // "static", "dynamic", "dynamic,bounded"
    std::vector<std::string> callees;
};

// The value of `key: "..."` in a line of the graph, or "" when absent.
std::string field(const std::string& line, const std::string& key) {
    const std::string open = key + ": \"";
    const size_t start = line.find(open);
    if (start == std::string::npos) return "";
    std::string out;
    for (size_t i = start + open.size(); i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            out += line[i];
            out += line[++i];
        } else if (line[i] == '"') {
            return out;
        } else {
            out += line[i];
        }
    }
    return out;
}

bool parse(const std::string& path, std::map<std::string, Node>& graph) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("node:", 0) == 0) {
            Node& node = graph[field(line, "title")];
            const std::string label = field(line, "label");
            node.name = label.substr(0, label.find("\\n"));
            // The frame figure is the label's last line: "N bytes (qualifier)".
            const size_t last = label.rfind("\\n");
            const std::string tail = last == std::string::npos ? "" : label.substr(last + 2);
            long bytes = 0;
            char qualifier[64] = {0};
            if (std::sscanf(tail.c_str(), "%ld bytes (%63[^)])", &bytes, qualifier) == 2) {
                node.bytes = bytes;
                node.qualifier = qualifier;
            }
        } else if (line.rfind("edge:", 0) == 0) {
            graph[field(line, "sourcename")].callees.push_back(field(line, "targetname"));
        }
    }
    return true;
}

struct Walk {
    const std::map<std::string, Node>& graph;
    std::set<std::string> onPath;
    std::map<std::string, std::pair<long, std::vector<std::string>>> memo;
    std::vector<std::string> problems;

    // Deepest total below and including `title`, with the chain that gives it.
    std::pair<long, std::vector<std::string>> deepest(const std::string& title) {
        auto done = memo.find(title);
        if (done != memo.end()) return done->second;
        const auto it = graph.find(title);
        if (it == graph.end()) {
            problems.push_back("call to a function missing from the graph: " + title);
            return {0, {title}};
        }
        const Node& node = it->second;
        if (node.name.find("__indirect_call") != std::string::npos ||
            title.find("__indirect_call") != std::string::npos) {
            problems.push_back("indirect call");
        }
        // "dynamic,bounded" (argument pushes on 32-bit x86, for instance) still
        // gives the largest size; plain "dynamic" has no bound at all.
        if (node.bytes >= 0 && node.qualifier != "static" && node.qualifier != "dynamic,bounded") {
            problems.push_back(node.name + " has a " + node.qualifier + " frame");
        }
        if (!onPath.insert(title).second) {
            problems.push_back("recursion through " + node.name);
            return {0, {title}};
        }
        std::pair<long, std::vector<std::string>> best{0, {}};
        for (const std::string& callee : node.callees) {
            auto below = deepest(callee);
            if (below.first > best.first || best.second.empty()) best = below;
        }
        onPath.erase(title);
        best.first += node.bytes > 0 ? node.bytes : 0;
        best.second.insert(best.second.begin(), title);
        memo[title] = best;
        return best;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <callgraph.ci> <budget bytes> <entry>...\n", argv[0]);
        return 2;
    }
    std::string path = argv[1];
    if (path.size() > 2 && path.compare(path.size() - 2, 2, ".o") == 0) {
        path.replace(path.size() - 2, 2, ".ci");
    }
    std::map<std::string, Node> graph;
    if (!parse(path, graph) || graph.empty()) {
        std::fprintf(stderr, "cannot read a call graph from %s\n", path.c_str());
        return 2;
    }
    const long budget = std::strtol(argv[2], nullptr, 10);

    Walk walk{graph, {}, {}, {}};
    bool ok = true;
    for (int a = 3; a < argc; ++a) {
        const std::string entry = argv[a];
        if (graph.find(entry) == graph.end() || graph.at(entry).bytes < 0) {
            std::fprintf(stderr, "entry %s has no stack figure in %s\n", entry.c_str(),
                         path.c_str());
            return 2;
        }
        const auto result = walk.deepest(entry);
        std::printf("deepest stack from %s: %ld bytes (budget %ld)\n", entry.c_str(),
                    result.first, budget);
        for (const std::string& title : result.second) {
            const Node& node = graph.at(title);
            if (node.bytes >= 0) {
                std::printf("  %6ld  %s\n", node.bytes, node.name.c_str());
            } else {
                std::printf("  %6s  %s (library function, not measured)\n", "?",
                            node.name.empty() ? title.c_str() : node.name.c_str());
            }
        }
        if (result.first > budget) {
            std::printf("FAIL: %s needs %ld bytes of stack, over the budget of %ld\n",
                        entry.c_str(), result.first, budget);
            ok = false;
        }
    }
    for (const std::string& p : walk.problems) {
        std::printf("FAIL: %s\n", p.c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
