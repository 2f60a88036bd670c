#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace lumivera {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(LUMIVERA_TEST_DATA) / ".." / ".." / "src";

struct Layer {
    std::string name;
    std::vector<std::string> rooms;
    std::set<std::string> uses;
};

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> result;
    for (std::string word; in >> word;) result.push_back(word);
    return result;
}

// src/layers.txt: "layer | rooms | layers it uses | what it owns", lowest first.
std::vector<Layer> read_layers()
{
    std::ifstream in(kSource / "layers.txt");
    std::vector<Layer> layers;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '|');) fields.push_back(cell);
        EXPECT_EQ(fields.size(), 4u) << line;
        if (fields.size() != 4) continue;
        const auto names = words(fields[0]);
        EXPECT_EQ(names.size(), 1u) << line;
        if (names.size() != 1) continue;
        const auto uses = words(fields[2]);
        layers.push_back({names[0], words(fields[1]), {uses.begin(), uses.end()}});
    }
    return layers;
}

// The room of a path under src/: the longest room of the table that holds it, since a room may
// sit inside another (a plug-in's import layer in the plug-in's folder); else its first folder,
// or plugins/NAME.
std::string room_of(const std::string& path, const std::vector<Layer>& layers)
{
    std::string longest;
    for (const Layer& layer : layers)
        for (const std::string& room : layer.rooms)
            if (room.size() > longest.size() && path.starts_with(room + "/")) longest = room;
    if (!longest.empty()) return longest;
    const auto slash = path.find('/');
    if (slash == std::string::npos) return {};
    const std::string first = path.substr(0, slash);
    if (first != "plugins") return first;
    const auto second = path.find('/', slash + 1);
    return second == std::string::npos ? std::string() : path.substr(0, second);
}

TEST(LayerTable, ARoomInsideAnotherIsItsOwnRoom)
{
    const std::vector<Layer> table = {{"outer", {"plugins/outer"}, {}}, {"inner", {"plugins/outer/inner"}, {"outer"}}};
    EXPECT_EQ(room_of("plugins/outer/inner/reader.h", table), "plugins/outer/inner");
    EXPECT_EQ(room_of("plugins/outer/inner/deeper/reader.h", table), "plugins/outer/inner");
    EXPECT_EQ(room_of("plugins/outer/plugin.h", table), "plugins/outer");
    EXPECT_EQ(room_of("plugins/outer/innermost/plugin.h", table), "plugins/outer");
    // Folders the table does not list keep their first folder, or plugins/NAME, as their room.
    EXPECT_EQ(room_of("plugins/other/inner/plugin.h", table), "plugins/other");
    EXPECT_EQ(room_of("timeline/document.h", table), "timeline");
    EXPECT_EQ(room_of("layers.txt", table), "");
}

TEST(LayerTable, EachLayerUsesOnlyLayersBelowItAndEveryRoomHasOneLayer)
{
    const std::vector<Layer> layers = read_layers();
    ASSERT_FALSE(layers.empty()) << "src/layers.txt is missing or empty";
    std::set<std::string> below;
    std::map<std::string, std::string> layer_of_room;
    for (const Layer& layer : layers) {
        for (const std::string& used : layer.uses)
            EXPECT_TRUE(below.count(used)) << layer.name << " uses " << used << ", which is not a layer below it";
        for (const std::string& room : layer.rooms) {
            EXPECT_TRUE(fs::is_directory(kSource / room)) << layer.name << ": no folder src/" << room;
            EXPECT_TRUE(layer_of_room.emplace(room, layer.name).second) << room << " is in two layers";
        }
        EXPECT_TRUE(below.insert(layer.name).second) << layer.name << " is listed twice";
    }
    for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
        if (!entry.is_regular_file()) continue;
        const std::string path = fs::relative(entry.path(), kSource).generic_string();
        const std::string room = room_of(path, layers);
        if (room.empty()) continue;  // the table itself
        EXPECT_TRUE(layer_of_room.count(room)) << path << ": src/" << room << " is in no layer of src/layers.txt";
    }
}

// Every #include "room/..." between rooms follows the table: a room includes only its own layer
// and the layers that layer uses.
TEST(LayerTable, IncludesBetweenRoomsFollowTheTable)
{
    std::map<std::string, const Layer*> layer_of_room;
    const std::vector<Layer> layers = read_layers();
    for (const Layer& layer : layers)
        for (const std::string& room : layer.rooms) layer_of_room[room] = &layer;

    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
        const std::string path = fs::relative(entry.path(), kSource).generic_string();
        const auto from = layer_of_room.find(room_of(path, layers));
        if (from == layer_of_room.end()) continue;  // reported by the test above
        std::ifstream in(entry.path());
        int line_number = 0;
        for (std::string line; std::getline(in, line);) {
            ++line_number;
            std::smatch match;
            if (!std::regex_search(line, match, include)) continue;
            const std::string target_room = room_of(match[1].str(), layers);
            const auto to = layer_of_room.find(target_room);
            if (to == layer_of_room.end()) continue;  // a file of the same folder, or outside src/
            ++checked;
            const Layer& source = *from->second;
            EXPECT_TRUE(to->second == &source || source.uses.count(to->second->name))
                << path << ":" << line_number << " includes " << match[1] << ": layer " << source.name
                << " does not use layer " << to->second->name << " (src/layers.txt)";
        }
    }
    EXPECT_GT(checked, 100);  // the walk found the sources
}

// Only the renderers' room talks to GL itself: everything else draws through the fixed-function
// seam, so a second renderer never has to be copied into a plug-in.
TEST(LayerTable, OnlyTheRenderersIncludeGlHeaders)
{
    const std::vector<Layer> layers = read_layers();
    const std::regex gl_header(R"(^\s*#\s*include\s*<(GLES[0-9]*/[^>]+)>)");
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
        const std::string path = fs::relative(entry.path(), kSource).generic_string();
        ++checked;
        if (room_of(path, layers) == "render") continue;
        std::ifstream in(entry.path());
        int line_number = 0;
        for (std::string line; std::getline(in, line);) {
            ++line_number;
            std::smatch match;
            EXPECT_FALSE(std::regex_search(line, match, gl_header))
                << path << ":" << line_number << " includes <" << match[1] << ">: draw through render/fixed_function.h";
        }
    }
    EXPECT_GT(checked, 100);
}

// The source files of src/ with their layer, for the checks below.
struct SourceFile {
    fs::path file;
    std::string path;  // relative to src/
    const Layer* layer = nullptr;
};

std::vector<SourceFile> source_files(const std::vector<Layer>& layers)
{
    std::map<std::string, const Layer*> layer_of_room;
    for (const Layer& layer : layers)
        for (const std::string& room : layer.rooms) layer_of_room[room] = &layer;
    std::vector<SourceFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
        const std::string path = fs::relative(entry.path(), kSource).generic_string();
        const auto layer = layer_of_room.find(room_of(path, layers));
        files.push_back({entry.path(), path, layer == layer_of_room.end() ? nullptr : layer->second});
    }
    return files;
}

// Each third-party library is included only by the layers that own it: a layer that needs GL,
// a window or a model file goes through the layer that has them.
struct Owners {
    std::regex header;
    std::set<std::string> layers;
};

TEST(LayerTable, ThirdPartyHeadersOnlyInTheLayersThatOwnThem)
{
    const std::vector<Layer> layers = read_layers();
    const std::vector<Owners> owners = {
        {std::regex(R"(^(GLES[0-9]*|GL|KHR)/)"), {"render"}},
        {std::regex(R"(^EGL/)"), {"render", "device", "platform", "browser"}},
        {std::regex(R"(^(SDL[^/]*\.h|SDL2/)|^(mpg123|libdeflate)\.h$)"), {"platform"}},
        {std::regex(R"(^png\.h$)"), {"platform", "import3d"}},
        {std::regex(R"(^assimp/|^jpeglib\.h$)"), {"import3d"}},
        {std::regex(R"(^lzo/)"), {"image"}},
        {std::regex(R"(^(libav[a-z]*|libsw[a-z]*)/)"), {"video"}},
        {std::regex(R"(^nlohmann/)"), {"describe", "authoring", "import3d", "capture", "cli"}},
        {std::regex(R"(^CLI/)"), {"cli"}},
        {std::regex(R"(^emscripten)"), {"browser", "web"}},
    };
    const std::regex include(R"(^\s*#\s*include\s*<([^>]+)>)");
    int checked = 0;
    for (const SourceFile& source : source_files(layers)) {
        if (!source.layer) continue;
        std::ifstream in(source.file);
        int line_number = 0;
        for (std::string line; std::getline(in, line);) {
            ++line_number;
            std::smatch match;
            if (!std::regex_search(line, match, include)) continue;
            ++checked;
            const std::string header = match[1].str();
            for (const Owners& owner : owners) {
                if (!std::regex_search(header, owner.header)) continue;
                EXPECT_TRUE(owner.layers.count(source.layer->name))
                    << source.path << ":" << line_number << " includes <" << header << ">, which layer "
                    << source.layer->name << " does not own";
            }
        }
    }
    EXPECT_GT(checked, 100);
}

// GL is called only by the renderers and the device, EGL also by the window's surface: every
// other layer draws through render/fixed_function.h.
TEST(LayerTable, OnlyTheRenderersAndTheDeviceCallGl)
{
    const std::vector<Layer> layers = read_layers();
    const std::regex gl_call(R"(\b(gl|egl)[A-Z][A-Za-z0-9_]*\s*\()");
    const std::set<std::string> gl_layers = {"render", "device"};
    const std::set<std::string> egl_layers = {"render", "device", "platform", "browser"};
    int checked = 0;
    for (const SourceFile& source : source_files(layers)) {
        if (!source.layer) continue;
        ++checked;
        std::ifstream in(source.file);
        int line_number = 0;
        for (std::string line; std::getline(in, line);) {
            ++line_number;
            const std::string code = line.substr(0, line.find("//"));
            for (auto it = std::sregex_iterator(code.begin(), code.end(), gl_call); it != std::sregex_iterator();
                 ++it) {
                const bool egl = (*it)[1].str() == "egl";
                EXPECT_TRUE((egl ? egl_layers : gl_layers).count(source.layer->name))
                    << source.path << ":" << line_number << " calls " << (*it)[0].str() << "...): layer "
                    << source.layer->name << " does not own " << (egl ? "EGL" : "GL");
            }
        }
    }
    EXPECT_GT(checked, 100);
}

// An include names its file from src/ ("room/file.h"): a path that climbs out of its folder
// ("../../cli/build.h") would pass by the table and the include paths alike.
TEST(LayerTable, IncludesNameTheirFileFromTheSourceFolder)
{
    const std::vector<Layer> layers = read_layers();
    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    for (const SourceFile& source : source_files(layers)) {
        std::ifstream in(source.file);
        int line_number = 0;
        for (std::string line; std::getline(in, line);) {
            ++line_number;
            std::smatch match;
            if (!std::regex_search(line, match, include)) continue;
            const std::string target = match[1].str();
            EXPECT_TRUE(target.find("..") == std::string::npos && !target.starts_with("./") &&
                        fs::exists(kSource / target))
                << source.path << ":" << line_number << " includes \"" << target
                << "\": name the file by its path from src/";
        }
    }
}

// No two rooms include each other, even within one layer: a room that reaches back into a room
// that uses it cannot be understood, built or moved on its own.
TEST(LayerTable, RoomIncludesFormNoCycle)
{
    const std::vector<Layer> layers = read_layers();
    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::map<std::string, std::map<std::string, std::string>> includes;  // room -> room -> where
    for (const SourceFile& source : source_files(layers)) {
        const std::string from = room_of(source.path, layers);
        std::ifstream in(source.file);
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            if (!std::regex_search(line, match, include)) continue;
            const std::string to = room_of(match[1].str(), layers);
            if (!to.empty() && to != from) includes[from].emplace(to, source.path + " includes " + match[1].str());
        }
    }
    // A depth-first walk: a room met again while it is still on the walk closes a cycle.
    std::map<std::string, int> state;  // 1 on the walk, 2 done
    std::vector<std::string> rooms;    // the walk's rooms
    std::vector<std::string> steps;    // the include that leads from each to the next
    std::function<void(const std::string&)> visit = [&](const std::string& room) {
        state[room] = 1;
        rooms.push_back(room);
        for (const auto& [to, where] : includes[room]) {
            steps.push_back(where);
            if (state[to] == 1) {
                const auto start = std::find(rooms.begin(), rooms.end(), to) - rooms.begin();
                std::string cycle;
                for (auto k = static_cast<size_t>(start); k < steps.size(); ++k) cycle += "\n  " + steps[k];
                ADD_FAILURE() << "src/" << to << " reaches itself through its includes:" << cycle;
            } else if (state[to] == 0) {
                visit(to);
            }
            steps.pop_back();
        }
        rooms.pop_back();
        state[room] = 2;
    };
    for (const auto& [room, targets] : includes)
        if (state[room] == 0) visit(room);
}

// Fails on every line of code (comments left out) in `source` that `pattern` finds, saying `why`.
void expect_no_line_matching(const SourceFile& source, const std::regex& pattern, std::string_view why)
{
    std::ifstream in(source.file);
    int line_number = 0;
    for (std::string line; std::getline(in, line);) {
        ++line_number;
        const std::string code = line.substr(0, line.find("//"));
        EXPECT_FALSE(std::regex_search(code, pattern)) << source.path << ":" << line_number << " " << why;
    }
}

// Messages reach the error stream in one place: the diagnostics write every line and box, and
// only the entry points choose the stream they go to.
TEST(LayerTable, OnlyTheDiagnosticsWriteTheErrorStream)
{
    const std::set<std::string> writers = {"platform/diagnostics.cpp", "platform/message_box.cpp",
                                           "cli/command_line.cpp", "web/web_player.cpp"};
    const std::regex error_stream(R"((std::cerr|std::clog|\bstderr\b|\bperror\s*\())");
    for (const SourceFile& source : source_files(read_layers()))
        if (!writers.count(source.path))
            expect_no_line_matching(source, error_stream, "writes the error stream itself: report through Diagnostics");
}

// Drawing switches GL capabilities one way: through the device or the seam's switch_on and
// switch_off, which keep the device's record of the four it restores. Switching straight on the
// seam is for the seam itself and for the device, which restores GL behind that record on purpose.
TEST(LayerTable, OnlyTheSeamAndTheDeviceSwitchCapabilitiesStraight)
{
    const std::set<std::string> straight = {"render", "device"};
    const std::regex straight_switch(R"(\.(enable|disable)\s*\()");
    const std::vector<Layer> layers = read_layers();
    for (const SourceFile& source : source_files(layers))
        if (!source.layer || !straight.count(source.layer->name))
            expect_no_line_matching(source, straight_switch,
                                    "switches a capability behind the device's record: use switch_on or switch_off");
}

}  // namespace
}  // namespace lumivera
