// The walls hold at link time too: a layer's library may need only what its own layer and the
// layers below it define. A call that reaches up or sideways (declared by hand, without the
// header the include wall keeps out) would otherwise link into every program and run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace lumivera {
namespace {

namespace fs = std::filesystem;

const fs::path kLibraries = LUMIVERA_LAYER_LIBRARIES;

struct LibrarySymbols {
    std::set<std::string> defined;  // functions and data the library defines for good (not weak)
    std::set<std::string> needed;   // what it leaves for the linker to find elsewhere
};

LibrarySymbols read_symbols(const fs::path& library)
{
    LibrarySymbols symbols;
    const std::string command = "nm --format=posix '" + library.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> nm(popen(command.c_str(), "r"), pclose);
    if (!nm) return symbols;
    char buffer[8192];
    while (fgets(buffer, sizeof buffer, nm.get())) {
        std::istringstream line(buffer);
        std::string name, type;
        if (!(line >> name >> type) || type.size() != 1) continue;  // a member's heading
        if (type == "U")
            symbols.needed.insert(name);
        else if (type == "T" || type == "D" || type == "B" || type == "R")
            symbols.defined.insert(name);
    }
    for (const std::string& name : symbols.defined) symbols.needed.erase(name);
    return symbols;
}

std::string demangled(const std::string& name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && text ? std::string(text.get()) : name;
}

// "layer: uses..." as the build wrote it, plug-ins included.
std::map<std::string, std::vector<std::string>> read_uses()
{
    std::map<std::string, std::vector<std::string>> uses;
    std::ifstream in(kLibraries / "layer-uses.txt");
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream names(line.substr(colon + 1));
        auto& list = uses[line.substr(0, colon)];
        for (std::string name; names >> name;) list.push_back(name);
    }
    return uses;
}

// The layer and every layer below it along the table's lines: inline code of a header it
// includes may call further down.
std::set<std::string> reachable(const std::string& layer, const std::map<std::string, std::vector<std::string>>& uses)
{
    std::set<std::string> seen{layer};
    std::vector<std::string> next{layer};
    while (!next.empty()) {
        const std::string at = next.back();
        next.pop_back();
        if (const auto found = uses.find(at); found != uses.end())
            for (const std::string& used : found->second)
                if (seen.insert(used).second) next.push_back(used);
    }
    return seen;
}

TEST(LayerLinks, EachLibraryNeedsOnlyItsOwnLayersAndThoseBelow)
{
    const auto uses = read_uses();
    ASSERT_GT(uses.size(), 10u) << kLibraries / "layer-uses.txt";
    std::map<std::string, LibrarySymbols> libraries;
    for (const auto& [layer, used] : uses) {
        const fs::path library = kLibraries / ("liblumivera_" + layer + ".a");
        if (fs::exists(library)) libraries[layer] = read_symbols(library);  // not a module loaded at run time
    }
    std::map<std::string, std::string> definer;
    for (const auto& [layer, symbols] : libraries)
        for (const std::string& name : symbols.defined) definer.emplace(name, layer);
    ASSERT_GT(definer.size(), 1000u) << "nm read no symbols from " << kLibraries;

    for (const auto& [layer, symbols] : libraries) {
        const std::set<std::string> allowed = reachable(layer, uses);
        for (const std::string& name : symbols.needed) {
            const auto found = definer.find(name);
            if (found == definer.end()) continue;  // the system's or a third party's
            EXPECT_TRUE(allowed.count(found->second))
                << "layer " << layer << " calls " << demangled(name) << " of layer " << found->second
                << ", which it does not use (src/layers.txt)";
        }
    }
}

}  // namespace
}  // namespace lumivera
