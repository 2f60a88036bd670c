/*
 * Parses a description twice. A normal parse first throws on malformed text. A SAX walk then keeps
 * a stack with one level per open object or array, and reports the path of the first member name
 * that an object repeats. Each object level keeps the names it has seen and its current name; each
 * array level counts its finished elements. Together these give the path.
 */
#include "describe/json_parse.h"

#include <set>
#include <vector>

namespace lumivera {

namespace {

using json = nlohmann::json;

// Walks the text as the parser reads it, one level per open object or array, and notes the
// path of the first member name an object gives twice.
class DuplicateFinder {
public:
    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(json::number_integer_t) { return value(); }
    bool number_unsigned(json::number_unsigned_t) { return value(); }
    bool number_float(json::number_float_t, const json::string_t&) { return value(); }
    bool string(json::string_t&) { return value(); }
    bool binary(json::binary_t&) { return value(); }
    bool start_object(size_t) { return enter(true); }
    bool start_array(size_t) { return enter(false); }
    bool key(json::string_t& name)
    {
        Level& level = levels_.back();
        level.key = name;
        // Only the first duplicate's path is kept. The level's current name is set first, so the
        // path ends at the repeated member.
        if (!level.keys.insert(name).second && duplicate_.empty()) duplicate_ = path();
        return true;
    }
    bool end_object() { return leave(); }
    bool end_array() { return leave(); }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    const std::string& duplicate() const { return duplicate_; }

private:
    struct Level {
        explicit Level(bool is_object) : object(is_object) {}
        bool object;
        std::set<std::string> keys;
        std::string key;
        size_t elements = 0;  // of an array, finished ones
    };

    bool value()
    {
        // Each finished value counts as an element of the enclosing array, so the next element's
        // index equals the count of elements before it.
        if (!levels_.empty() && !levels_.back().object) ++levels_.back().elements;
        return true;
    }
    bool enter(bool object)
    {
        levels_.emplace_back(object);
        return true;
    }
    bool leave()
    {
        levels_.pop_back();
        // A closed object or array is itself a finished value of its parent.
        return value();
    }

    std::string path() const
    {
        std::string text;
        for (const Level& level : levels_) {
            // Object levels add ".name" (with no dot at the start) and array levels add "[n]": for
            // {"a":[{},{"b":1,"b":2}]} the path is a[1].b.
            if (level.object)
                text += (text.empty() ? "" : ".") + level.key;
            else
                text += "[" + std::to_string(level.elements) + "]";
        }
        return text;
    }

    std::vector<Level> levels_;
    std::string duplicate_;
};

}  // namespace

json parse_json_noting_duplicates(std::string_view text, std::string& duplicate)
{
    json parsed = json::parse(text);
    // The text parses, so the walk reaches its end.
    DuplicateFinder finder;
    json::sax_parse(text, &finder);
    duplicate = finder.duplicate();
    return parsed;
}

}  // namespace lumivera
