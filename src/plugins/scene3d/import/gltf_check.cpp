#include "plugins/scene3d/import/gltf_check.h"

#include <nlohmann/json.hpp>

#include <string_view>
#include <utility>
#include <vector>

namespace lumivera {

namespace {

constexpr uint32_t kGlbMagic = 0x46546C67;      // "glTF"
constexpr uint32_t kGlbJsonChunk = 0x4E4F534A;  // "JSON"
constexpr size_t kGlbHeaderBytes = 12;

uint32_t read_u32(std::span<const uint8_t> bytes, size_t offset)
{
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

// Collects the node tree and the scenes' roots of a glTF JSON, without building the document:
// a huge file costs memory for its nodes only. Refuses nesting deeper than kMaxGltfJsonDepth.
class NodeGraph {
public:
    using json = nlohmann::json;

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(json::number_integer_t number) { return index(number < 0 ? UINT64_MAX : uint64_t(number)); }
    bool number_unsigned(json::number_unsigned_t number) { return index(number); }
    bool number_float(json::number_float_t, const json::string_t&) { return value(); }
    bool string(json::string_t&) { return value(); }
    bool binary(json::binary_t&) { return value(); }
    bool start_object(size_t) { return enter(true); }
    bool start_array(size_t) { return enter(false); }
    bool key(json::string_t& name)
    {
        levels_.back().key = name;
        return true;
    }
    bool end_object() { return leave(); }
    bool end_array() { return leave(); }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    bool too_deep() const { return too_deep_; }
    size_t node_count() const { return node_count_; }
    // (node, child) for every entry of a node's "children".
    const std::vector<std::pair<size_t, uint64_t>>& children() const { return children_; }
    // (scene, node) for every entry of a scene's "nodes".
    const std::vector<std::pair<size_t, uint64_t>>& roots() const { return roots_; }

private:
    struct Level {
        bool object;
        std::string key;
        size_t elements = 0;  // of an array, counted as they start
    };

    // Whether the value starting now is element i of the top-level array `name`'s objects'
    // `field` array, as "nodes"[i]."children"[j]; `item` is then i.
    bool at(std::string_view name, std::string_view field, size_t& item) const
    {
        if (levels_.size() != 4 || levels_[0].key != name || levels_[1].object || !levels_[2].object ||
            levels_[2].key != field || levels_[3].object)
            return false;
        item = levels_[1].elements - 1;
        return true;
    }

    bool value()
    {
        if (!levels_.empty() && !levels_.back().object) ++levels_.back().elements;
        return true;
    }

    bool index(uint64_t number)
    {
        value();
        size_t item = 0;
        if (at("nodes", "children", item)) children_.emplace_back(item, number);
        if (at("scenes", "nodes", item)) roots_.emplace_back(item, number);
        return true;
    }

    bool enter(bool object)
    {
        value();
        if (levels_.size() >= size_t(kMaxGltfJsonDepth)) {
            too_deep_ = true;
            return false;
        }
        levels_.push_back({object, {}, 0});
        return true;
    }

    bool leave()
    {
        if (levels_.size() == 2 && levels_[0].key == "nodes" && !levels_[1].object) node_count_ = levels_[1].elements;
        levels_.pop_back();
        return true;
    }

    std::vector<Level> levels_;
    bool too_deep_ = false;
    size_t node_count_ = 0;
    std::vector<std::pair<size_t, uint64_t>> children_;
    std::vector<std::pair<size_t, uint64_t>> roots_;
};

std::optional<std::string> check_nodes(const NodeGraph& graph, int max_depth)
{
    const size_t count = graph.node_count();
    constexpr size_t kNone = SIZE_MAX;
    std::vector<size_t> parent(count, kNone);
    std::vector<size_t> first_child(count + 1, 0);
    for (const auto& [node, child] : graph.children()) {
        if (node >= count) continue;  // "children" outside the "nodes" array is not a node's
        if (child >= count)
            return "node " + std::to_string(node) + " names child " + std::to_string(child) + ", which is not a node";
        if (parent[child] != kNone) return "node " + std::to_string(child) + " is listed as a child more than once";
        parent[child] = node;
        ++first_child[node + 1];
    }
    // Children of node n are listed[first_child[n] .. first_child[n + 1]).
    for (size_t n = 0; n < count; ++n) first_child[n + 1] += first_child[n];
    std::vector<size_t> listed(first_child[count]);
    std::vector<size_t> filled(first_child.begin(), first_child.end() - 1);
    for (const auto& [node, child] : graph.children())
        if (node < count) listed[filled[node]++] = size_t(child);

    // Depth first from every root, without recursion: the tree may be as deep as the file is long.
    size_t reached = 0;
    std::vector<std::pair<size_t, int>> pending;
    for (size_t n = 0; n < count; ++n) {
        if (parent[n] != kNone) continue;
        pending.emplace_back(n, 1);
        while (!pending.empty()) {
            const auto [node, depth] = pending.back();
            pending.pop_back();
            ++reached;
            if (depth > max_depth) return "the node tree is deeper than " + std::to_string(max_depth) + " levels";
            for (size_t c = first_child[node]; c < first_child[node + 1]; ++c)
                pending.emplace_back(listed[c], depth + 1);
        }
    }
    if (reached < count) return "the nodes' children form a cycle";

    std::vector<size_t> rooted_in(count, kNone);
    for (const auto& [scene, node] : graph.roots()) {
        if (node >= count)
            return "scene " + std::to_string(scene) + " names node " + std::to_string(node) + ", which is not a node";
        if (parent[node] != kNone)
            return "scene " + std::to_string(scene) + " names node " + std::to_string(node) +
                   " as a root, but it is a child of node " + std::to_string(parent[node]);
        if (rooted_in[node] == scene)
            return "scene " + std::to_string(scene) + " names node " + std::to_string(node) + " twice";
        rooted_in[node] = scene;
    }
    return std::nullopt;
}

std::optional<std::string> check_json(std::span<const uint8_t> text, int max_depth)
{
    NodeGraph graph;
    // Not strict: padding after the object (some writers pad a GLB chunk with zeros) is no reason
    // to leave the tree unchecked.
    using nlohmann::json;
    const bool parsed = json::sax_parse(text.begin(), text.end(), &graph, json::input_format_t::json, false);
    if (graph.too_deep()) return "the JSON nests deeper than " + std::to_string(kMaxGltfJsonDepth) + " levels";
    // Anything else that is not JSON is the importer's to refuse.
    if (!parsed) return std::nullopt;
    return check_nodes(graph, max_depth);
}

std::optional<std::string> check_glb(std::span<const uint8_t> bytes, int max_depth)
{
    if (bytes.size() < kGlbHeaderBytes) return "a GLB file of " + std::to_string(bytes.size()) + " bytes has no header";
    const uint32_t version = read_u32(bytes, 4);
    const uint32_t length = read_u32(bytes, 8);
    if (length > bytes.size() || length < kGlbHeaderBytes)
        return "the GLB header gives a length of " + std::to_string(length) + " bytes; the file has " +
               std::to_string(bytes.size());
    const std::span<const uint8_t> body = bytes.first(length);
    if (version == 1) {
        // One JSON content block after a 20-byte header.
        if (length < 20) return "the GLB header is cut short";
        const uint32_t content = read_u32(body, 12);
        if (content > length - 20)
            return "the GLB content claims " + std::to_string(content) + " bytes; " + std::to_string(length - 20) +
                   " follow the header";
        return check_json(body.subspan(20, content), max_depth);
    }
    if (version != 2) return std::nullopt;  // the importer says which versions it reads
    std::span<const uint8_t> json;
    size_t offset = kGlbHeaderBytes;
    for (int chunk = 0; offset < length; ++chunk) {
        if (length - offset < 8) return "GLB chunk " + std::to_string(chunk) + " is cut short";
        const uint32_t size = read_u32(body, offset);
        const uint32_t type = read_u32(body, offset + 4);
        offset += 8;
        if (size > length - offset)
            return "GLB chunk " + std::to_string(chunk) + " claims " + std::to_string(size) + " bytes; " +
                   std::to_string(length - offset) + " remain";
        if (chunk == 0) {
            if (type != kGlbJsonChunk) return "the first GLB chunk is not JSON";
            json = body.subspan(offset, size);
        }
        offset += size;
    }
    if (json.empty()) return "the GLB file has no JSON chunk";
    return check_json(json, max_depth);
}

}  // namespace

std::optional<std::string> check_gltf(std::span<const uint8_t> bytes, int max_depth)
{
    if (bytes.size() >= 4 && read_u32(bytes, 0) == kGlbMagic) return check_glb(bytes, max_depth);
    // A glTF JSON starts with an object (after a byte order mark and white space, if any).
    size_t start = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    while (start < bytes.size() &&
           (bytes[start] == ' ' || bytes[start] == '\t' || bytes[start] == '\r' || bytes[start] == '\n'))
        ++start;
    if (start == bytes.size() || bytes[start] != '{') return std::nullopt;
    return check_json(bytes.subspan(start), max_depth);
}

}  // namespace lumivera
