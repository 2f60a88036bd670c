// Whole documents with parameters: save and load, reference lists, inspect --json and --at, and
// lumivera build from what inspect prints.
#include "cli/build.h"
#include "authoring/document_json.h"
#include "cli/inspect.h"
#include "describe/json_path.h"
#include "core/class_registry.h"
#include "core/device_context.h"
#include "params/controller.h"
#include "params/file_key.h"
#include "params/float_key.h"
#include "support/parameter_test_classes.h"
#include "support/temp_files.h"
#include "timeline/composition.h"
#include "timeline/document.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/layer.h"
#include "timeline/time_segment_list.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lumivera {
namespace {

using nlohmann::json;
using test::ParameterEffectC;
using test::TempDir;

// Every registry that loads, builds or inspects the sample needs both the shared test classes and
// the parameter effect's descriptor; the refusal test expects an unregistered class_id to be
// reported as "no registered class".
void register_classes(ClassRegistryC& registry)
{
    test::register_test_classes(registry);
    registry.register_class(&test::kParameterEffectDescriptor);
}

// Returns the key at exactly `time`, adding one when the controller has none there; the cast to a
// reference throws std::bad_cast rather than yielding null if the key is not a FloatKeyC.
FloatKeyC& key_at(ParameterC& parameter, int32_t time)
{
    ControllerC* controller = parameter.get_controller();
    TimeKeyC* key = controller->find_key(time);
    if (!key) key = controller->add_key(time);
    return dynamic_cast<FloatKeyC&>(*key);
}

// Two files, one layer with two parameter effects: the front one animated in every way, its mask
// the back one.
void fill_sample(Document& document)
{
    // The files go in this order, so a.ase is entry 0 and b.ase entry 1; the JSON refers to files
    // by these positions.
    for (const char* name : {"a.ase", "b.ase"}) {
        auto* importable = new test::TestImportableC();
        importable->set_file_name(name);
        document.get_file_list().add_file(importable, nullptr);
    }
    FileHandleC* first = document.get_file_list().get_file(0);
    FileHandleC* second = document.get_file_list().get_file(1);

    auto* layer = new LayerC();
    layer->set_name("main");
    layer->get_time_segments()->add_key(0);
    layer->get_time_segments()->add_key(8192);
    auto* back = new ParameterEffectC();
    back->set_name("back");
    auto* front = new ParameterEffectC();
    front->set_name("front");
    // The tests read front as effect 0 and back as effect 1, so the effect added later comes first
    // in the layer's list; front's link to back therefore serialises as [1].
    layer->add_effect(back);
    layer->add_effect(front);
    document.get_composition().add_layer(layer);
    document.get_device_context().add(new test::TestGraphicsDeviceC());

    // parameter<T>(group, id) picks by group index and parameter id; parameter_of reads the same
    // parameters back with these numbers, for example (0, 0, 0) for this position.
    auto& position = front->parameter<Vector2ParameterC>(0, 0);
    // Three keys at 0, 1000 and 3000; SavedParametersComeBack expects exactly three, with the one
    // at 1000 second and holding {100, 50}.
    position.add_param_flags(ParamFlags::kAnimated);
    position.set_value(0, {0, 0});
    position.set_value(1000, {100, 50});
    position.set_value(3000, {20, -10});
    // key_at finds the key already made by set_value at 1000; continuity 0.5 comes back in the
    // saved JSON.
    key_at(position, 1000).set_continuity(0.5f);
    key_at(position, 1000).set_ease_in(0.25f);
    // kLoop is stored as end_mode 3; tangents are updated after the key settings and the end mode
    // have changed.
    position.get_controller()->set_end_mode(ControllerC::kLoop);
    position.get_controller()->update_tangents();

    // Linear keys from 0 to 90 over 2048 ticks: at 1000 inspect gives 90 x 1000 / 2048 =
    // 43.9453125, and with the repeating start mode -2048 wraps to 90.
    auto& rotation = front->parameter<FloatParameterC>(0, 2);
    rotation.add_param_flags(ParamFlags::kAnimated);
    rotation.set_value(0, 0.0f);
    rotation.set_value(2048, 90.0f);
    key_at(rotation, 0).set_key_flags(key_flags::kLinear);
    key_at(rotation, 2048).set_key_flags(key_flags::kLinear);
    rotation.get_controller()->set_start_mode(ControllerC::kRepeat);

    // Keys at 0 and 500, so at tick 1000 the value is 2; the loaded JSON has four labels, so the
    // parameter carries three besides "Seven".
    auto& mode = front->parameter<IntParameterC>(1, 0);
    mode.add_param_flags(ParamFlags::kAnimated);
    mode.set_value(0, 1);
    mode.set_value(500, 2);
    mode.add_label(7, "Seven");

    auto& opacity = front->parameter<FloatParameterC>(1, 1);
    // Not animated: a constant 0.75 with no controller keys.
    opacity.set_value(0, 0.75f);
    opacity.set_editor_value(30);

    auto& offset = front->parameter<Vector3ParameterC>(1, 2);
    offset.set_range({-1, -1, -1}, {1, 1, 1});
    offset.set_value(0, {0.5f, -0.25f, 2.0f});

    auto& colour = front->parameter<ColorParameterC>(1, 3);
    // Red at 0 and blue at 1000; inspect at 1000 gives [0, 0, 1, 1], with alpha 1.
    colour.add_param_flags(ParamFlags::kAnimated);
    colour.set_value(0, ColorC(1, 0, 0));
    colour.set_value(1000, ColorC(0, 0, 1));

    // One byte per character: the byte 0xE9 comes back in JSON as U+00E9, and the build refuses
    // characters beyond U+00FF.
    front->parameter<TextParameterC>(1, 4).set_text(0, "caf\xe9");

    // File keys at 100 (entry 0, offset 20, scale 2) and 2000 (entry 1): at tick 0 the local time
    // is (0 + 20 - 100) x 2 = -160, and at 3072 entry 1 is in use.
    auto& model = front->parameter<FileParameterC>(1, 5);
    model.add_param_flags(ParamFlags::kAnimated);
    model.set_file(100, first);
    model.set_time_offset(100, 20);
    model.set_time_scale(100, 2.0f);
    model.set_file(2000, second);

    // Constant file entry 1 with offset 10 and scale 0.5: at 1000 the local time is (1000 + 10) x
    // 0.5 = 505; this also gives entry 1 its second reference.
    auto& back_model = back->parameter<FileParameterC>(1, 5);
    back_model.set_file(0, second);
    back_model.set_time_offset(0, 10);
    back_model.set_time_scale(0, 0.5f);

    // This link is what gives the back effect its one reference in
    // ReferenceListsReachFilesAndEffects.
    front->parameter<LinkParameterC>(1, 6).add_link(back);
}

// A fresh registry and document on each call, so nothing is shared with the fixture; a failed load
// records a non-fatal failure with the report and still returns the JSON of whatever was loaded.
// `at` lists times at which document_json also evaluates the parameters.
json load_json(const std::string& path, const std::vector<int32_t>& at = {})
{
    ClassRegistryC registry;
    register_classes(registry);
    Document document(registry);
    EXPECT_EQ(document.load(path), kOk) << document.get_failure_report();
    return document_json(document, at);
}

// Looks only in layer 0, takes effect and group by index and the parameter by its "id" field; with
// no match it returns one shared null value.
const json& parameter_of(const json& document, int effect, int group, int id)
{
    const json& parameters = document["composition"]["layers"][0]["effects"][effect]["groups"][group]["parameters"];
    for (const json& p : parameters)
        if (p["id"] == id) return p;
    static const json none;
    return none;
}

// SetUp builds the sample, keeps its JSON and saves it to sample.dmo; each test starts from that
// file and from the already filled registry.
class SampleDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        register_classes(registry);
        // This document dies at the end of SetUp, so tests see only the saved file and `saved`.
        Document document(registry);
        fill_sample(document);
        // Taken before saving, so SavedParametersComeBack compares the state in memory with what a
        // load gives back.
        saved = document_json(document);
        ASSERT_EQ(document.save(path), kOk);
    }

    TempDir dir;
    // Depends on `dir` being declared above it: members are initialised in declaration order, so
    // the temporary folder exists before this path is formed.
    std::string path = dir.file("sample.dmo");
    ClassRegistryC registry;
    json saved;
};

TEST_F(SampleDocument, SavedParametersComeBack)
{
    const json loaded = load_json(path);
    // The whole document must match, not only the fields checked below.
    EXPECT_EQ(loaded, saved) << loaded.dump(1);

    const json& position = parameter_of(loaded, 0, 0, 0);
    EXPECT_EQ(position["type"], "vector2");
    EXPECT_EQ(position["controller"]["end_mode"], 3);
    ASSERT_EQ(position["controller"]["keys"].size(), 3u);
    EXPECT_EQ(position["controller"]["keys"][1]["continuity"], 0.5);
    EXPECT_EQ(position["controller"]["keys"][1]["values"], json::array({100, 50}));
    const json& model = parameter_of(loaded, 0, 1, 5);
    // Keys name files by their position in the file list: 0 is a.ase and 1 is b.ase.
    EXPECT_EQ(model["controller"]["keys"][0]["file"], 0);
    EXPECT_EQ(model["controller"]["keys"][1]["file"], 1);
    EXPECT_EQ(parameter_of(loaded, 1, 1, 5)["file"], 1);
    EXPECT_EQ(parameter_of(loaded, 0, 1, 6)["links"], json::array({1}));
    EXPECT_EQ(parameter_of(loaded, 0, 1, 4)["text"], "caf\u00e9");
    EXPECT_EQ(parameter_of(loaded, 0, 1, 0)["labels"].size(), 4u);
}

TEST_F(SampleDocument, ReferenceListsReachFilesAndEffects)
{
    Document document(registry);
    fill_sample(document);
    CompositionC& composition = document.get_composition();
    // Effect references are cleared before the update, so the counts below come only from this
    // update.
    composition.clear_effect_references();
    composition.update_parameter_references();
    // File 0: a key of the front effect; file 1: a key of the front, the constant of the back.
    EXPECT_EQ(document.get_file_list().get_file(0)->get_reference_count(), 1);
    EXPECT_EQ(document.get_file_list().get_file(1)->get_reference_count(), 2);
    EXPECT_EQ(composition.get_layer(0)->get_effect(1)->get_reference_count(), 1);
    EXPECT_EQ(composition.get_layer(0)->get_effect(0)->get_reference_count(), 0);

    // Loaded links stay unresolved, so only files are referred to.
    Document loaded(registry);
    // A document from the saved file: its file references resolve, but its links do not.
    ASSERT_EQ(loaded.load(path), kOk);
    loaded.get_composition().update_parameter_references();
    EXPECT_EQ(loaded.get_file_list().get_file(1)->get_reference_count(), 2);
    EXPECT_EQ(loaded.get_composition().get_layer(0)->get_effect(1)->get_reference_count(), 0);
}

TEST_F(SampleDocument, InspectEvaluatesParametersAtTimes)
{
    InspectOptions options;
    options.path = path;
    options.json = true;
    // Plain ticks, seconds, and a negative time that the repeating start mode wraps.
    options.at = {"0", "1000", "1.5s", "-2048"};
    std::ostringstream out, err;
    ASSERT_EQ(run_inspect(options, registry, out, err), 0) << err.str();
    const json document = json::parse(out.str());

    const json& rotation = parameter_of(document, 0, 0, 2)["at"];
    ASSERT_EQ(rotation.size(), 4u);
    EXPECT_EQ(rotation[2]["time"], 3072);                       // 1.5 s at 2048 ticks per second
    EXPECT_EQ(rotation[1]["value"].get<float>(), 43.9453125f);  // linear: 90 x 1000 / 2048
    EXPECT_EQ(rotation[3]["value"], 90);                        // repeats: -2048 wraps to the end of the span
    const json& colour = parameter_of(document, 0, 1, 3)["at"];
    EXPECT_EQ(colour[1]["value"], json::array({0, 0, 1, 1}));
    const json& mode = parameter_of(document, 0, 1, 0)["at"];
    EXPECT_EQ(mode[1]["value"], 2);
    const json& model = parameter_of(document, 0, 1, 5)["at"];
    EXPECT_EQ(model[0]["file"], 0);
    EXPECT_EQ(model[0]["local_time"], -160);  // (0 + 20 - 100) x 2
    EXPECT_EQ(model[2]["file"], 1);
    EXPECT_EQ(parameter_of(document, 1, 1, 5)["at"][1]["local_time"], 505);  // (1000 + 10) x 0.5

    // The same options without --json give the text outline; flags print in hex and floats with
    // six decimals.
    options.json = false;
    std::ostringstream outline;
    ASSERT_EQ(run_inspect(options, registry, outline, err), 0);
    EXPECT_NE(outline.str().find("Group \"Attributes\" (id 1, flags 0x40):"), std::string::npos) << outline.str();
    EXPECT_NE(outline.str().find("Rotation (float, id 2, flags 0x380): 90.0, 2 keys; at 0: 0.0; at 1000: 43.945312"),
              std::string::npos)
        << outline.str();

    // An unknown unit is a usage error: exit code 2, with the accepted forms in the message.
    options.at = {"1.5x"};
    std::ostringstream bad_out, bad_err;
    EXPECT_EQ(run_inspect(options, registry, bad_out, bad_err), 2);
    EXPECT_NE(bad_err.str().find(
                  "--at wants ticks, seconds such as 1.5s, beats such as 16b or a marker's name, not \"1.5x\""),
              std::string::npos)
        << bad_err.str();
}

// A description that is exactly the JSON of the saved document must rebuild into a document that
// loads to the same JSON.
TEST_F(SampleDocument, BuildOfInspectOutputInspectsTheSame)
{
    const json inspected = load_json(path);
    const std::string description = dir.file("sample.json");
    std::ofstream(description) << inspected.dump(2);
    const std::string rebuilt = dir.file("rebuilt.dmo");
    std::ostringstream err;
    // The rebuilt document is written to a new path; a refusal's message ends up in `err`.
    ASSERT_EQ(run_build({description, rebuilt}, registry, {}, err), 0) << err.str();
    EXPECT_EQ(load_json(rebuilt), inspected);
    // Evaluation is compared as well: before the start, at the first key, between keys, and past
    // the last key, where the loop end mode applies.
    EXPECT_EQ(load_json(rebuilt, {-100, 0, 777, 5000}), load_json(path, {-100, 0, 777, 5000}));
}

// The description names Opacity and Mode by name and the file parameter by id 5, and leaves out
// everything else.
TEST_F(SampleDocument, BuildKeepsDefaultsForFieldsLeftOut)
{
    const json description = {
        {"files", {{{"class_name", "Test Importable"}, {"name", "x.ase"}}}},
        {"composition",
         {{"layers",
           {{{"effects",
              {{{"class_name", "Parameter Effect"},
                {"groups",
                 {{{"name", "Attributes"},
                   {"parameters",
                    {{{"name", "Opacity"}, {"value", 0.5}},
                     {{"id", 5}, {"file", 0}},
                     {{"name", "Mode"}, {"controller", {{"keys", {{{"time", 10}, {"values", {2}}}}}}}}}}}}}}}}}}}}}};
    Document document(registry);
    // Not wrapped in try: a BuildError here fails the test.
    build_document(description, document, {}, {});
    const json built = document_json(document);
    const json& opacity = parameter_of(built, 0, 1, 1);
    EXPECT_EQ(opacity["value"], 0.5);
    // The flags and increment of Opacity keep their defaults, since the description gives only its
    // value.
    EXPECT_EQ(opacity["flags"], 0x680);
    EXPECT_EQ(opacity["increment"], 0.01);
    EXPECT_EQ(parameter_of(built, 0, 1, 5)["file"], 0);
    // A key written without flags on this int parameter gets kHold.
    EXPECT_EQ(parameter_of(built, 0, 1, 0)["controller"]["keys"][0]["flags"], key_flags::kHold);
    // Group 0 id 3 is absent from the description and keeps its default of [1, 1].
    EXPECT_EQ(parameter_of(built, 0, 0, 3)["value"], json::array({1, 1}));
    EXPECT_EQ(built["files"][0]["name"], "x.ase");
}

// Each case changes one field of the inspected document and expects the BuildError to start with
// that field's dotted path; a case with an empty message must build.
TEST_F(SampleDocument, BuildRefusesWithTheJsonPath)
{
    const json base = load_json(path);
    const std::string effect = "composition.layers[0].effects[0]";
    const std::string attributes = effect + ".groups[1].parameters";
    struct Case {
        std::string pointer;  // JSON pointer of the field to replace
        json value;
        std::string message;  // expected start of the error
    };
    const Case cases[] = {
        {"/composition/layers/0/effects/0/class_name", "Nothing", ""},
        {"/composition/layers/0/effects/0/class_id", json::array({1, 2}), effect + ".class_id: no registered class"},
        {"/composition/layers/0/effects/0/groups/1/name", "Colours", effect + ".groups[1].name: no group"},
        {"/composition/layers/0/effects/0/groups/1/parameters/1/name", "Alpha", attributes + "[1].name: no parameter"},
        {"/composition/layers/0/effects/0/groups/1/parameters/1/id", 4, attributes + "[1].id: parameter \"Opacity\""},
        {"/composition/layers/0/effects/0/groups/1/parameters/1/type", "int", attributes + "[1].type: the parameter"},
        {"/composition/layers/0/effects/0/groups/1/parameters/1/value", "high",
         attributes + "[1].value: expected a number"},
        {"/composition/layers/0/effects/0/groups/1/parameters/1/labels", json::array(),
         attributes + "[1].labels: unknown field"},
        {"/composition/layers/0/effects/0/groups/1/parameters/0/value", 4294967296LL,
         attributes + "[0].value: out of range"},
        {"/composition/layers/0/effects/0/groups/1/parameters/1/value", 1e300,
         attributes + "[1].value: out of the float range"},
        {"/composition/layers/0/effects/0/groups/1/parameters/0/controller/channels", 2,
         attributes + "[0].controller.channels: controller type 1 has 1 channels"},
        {"/composition/layers/0/effects/0/groups/1/parameters/0/controller/keys/0/flags", 256,
         attributes + "[0].controller.keys[0].flags: out of range"},
        {"/composition/layers/0/effects/0/groups/1/parameters/0/controller/keys/0/values", json::array({1, 2}),
         attributes + "[0].controller.keys[0].values: expected 1 numbers"},
        {"/composition/layers/0/effects/0/groups/1/parameters/5/file", 9, attributes + "[5].file: no file entry 9"},
        {"/composition/layers/0/effects/0/groups/1/parameters/6/links", json::array({5}),
         attributes + "[6].links[0]: no effect 5"},
        {"/composition/layers/0/effects/0/groups/1/parameters/4/controller", json::object(),
         attributes + "[4].controller: a text parameter has no controller"},
        {"/composition/layers/0/effects/0/groups/1/parameters/4/text", std::string(1025, 't'),
         attributes + "[4].text: longer than 1024"},
        {"/composition/layers/0/effects/0/groups/1/parameters/1/editor_value", 0,
         attributes + "[1].editor_value: out of range"},
        {"/files/0/index", 3, "files[0].index: the entry is at position 0"},
        {"/text", "\u0100", "text: characters beyond U+00FF"},
        {"/composition/layers/0/effects", json(std::vector<json>(10001, json::object())),
         "(top): 10001 effects in all; a document loads at most 10000"},
    };
    for (const Case& c : cases) {
        json description = base;
        // Assigning through a JSON pointer also creates fields that were absent, such as labels on
        // Opacity or a controller on the text parameter.
        description[json::json_pointer(c.pointer)] = c.value;
        Document document(registry);
        // Stays "accepted" only if build_document does not throw.
        std::string error = "accepted";
        try {
            build_document(description, document, {}, {});
        } catch (const BuildError& e) {
            error = e.what();
        }
        if (c.message.empty())
            EXPECT_EQ(error, "accepted") << c.pointer;  // class_id wins over class_name
        else
            EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.pointer << ": " << error;
    }

    // A link the parameter's filters refuse: a link to a non-effect cannot be built, and the
    // mask of the back effect pointing at itself is accepted.
    json self = base;
    // Back is effect 1, so this link points back's mask at its own effect.
    self["composition"]["layers"][0]["effects"][1]["groups"][1]["parameters"][6]["links"] = json::array({1});
    Document document(registry);
    EXPECT_NO_THROW(build_document(self, document, {}, {}));
}

// Runs the real executable through the shell, with standard error redirected into err.txt.
TEST(BuildCommand, ProgramReportsRefusalsOnStderr)
{
    TempDir dir;
    const std::string description = dir.file("bad.json");
    // The misspelt field "nmae" must be refused by name, with exit code 1.
    std::ofstream(description) << R"({"composition": {"layers": [{"nmae": "x"}]}})";
    const std::string command = std::string(LUMIVERA_EXE) + " build " + description + " -o " + dir.file("out.dmo") +
                                " 2>" + dir.file("err.txt");
    // On POSIX, std::system returns a wait status, which the WIF macros decode.
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    const auto bytes = test::read_bytes(dir.file("err.txt"));
    const std::string err(bytes.begin(), bytes.end());
    EXPECT_NE(err.find("composition.layers[0].nmae: unknown field"), std::string::npos) << err;

    // A description without effects builds with the program's own classes.
    std::ofstream(description) << R"({"text": "hi", "composition": {"name": "empty", "layers": [{"name": "l"}]}})";
    const std::string good = std::string(LUMIVERA_EXE) + " build " + description + " -o " + dir.file("out.dmo");
    // The raw status is 0 only when the shell exited normally with code 0.
    EXPECT_EQ(std::system(good.c_str()), 0);
    EXPECT_FALSE(test::read_bytes(dir.file("out.dmo")).empty());
}

// What `lumivera build` leaves in its output folder when the write succeeds, and when the file
// system refuses it part-way (a file size limit stands in for a full disk).
TEST(BuildCommand, WritesTheDocumentWhole)
{
    TempDir dir;
    const std::string description = dir.file("desc.json");
    // Long enough text that the document passes one 512-byte block.
    std::ofstream(description) << R"({"text": ")" << std::string(1000, 'x')
                               << R"(", "composition": {"name": "c", "layers": [{"name": "l"}]}})";
    const std::string output = dir.file("out.dmo");
    // `prefix` is shell code run before the program in the same shell, so its ulimit applies to
    // the program.
    auto build = [&](const std::string& prefix) {
        const std::string command = prefix + std::string(LUMIVERA_EXE) + " build " + description + " -o " + output +
                                    " 2>" + dir.file("err.txt");
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // dir.file("") names the temporary folder itself; the names are sorted so the comparison does
    // not depend on the order of directory_iterator.
    auto folder = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    ASSERT_EQ(build(""), 0);
    const std::vector<uint8_t> good = test::read_bytes(output);
    EXPECT_GT(good.size(), 1000u);
    // Only these three names: the successful build leaves no temporary file behind.
    EXPECT_EQ(folder(), (std::vector<std::string>{"desc.json", "err.txt", "out.dmo"}));

    // Writes beyond one block fail; the earlier document stays whole and no half file is left.
    EXPECT_EQ(build("trap \"\" XFSZ; ulimit -f 1; "), 1);
    // The earlier document is byte for byte the same after the failed write.
    EXPECT_EQ(test::read_bytes(output), good);
    EXPECT_EQ(folder(), (std::vector<std::string>{"desc.json", "err.txt", "out.dmo"}));
    const auto bytes = test::read_bytes(dir.file("err.txt"));
    const std::string err(bytes.begin(), bytes.end());
    EXPECT_NE(err.find("out.dmo: writing the document failed"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    // With no earlier document, a failed write must leave no output file at all.
    std::filesystem::remove(output);
    EXPECT_EQ(build("trap \"\" XFSZ; ulimit -f 1; "), 1);
    EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
}  // namespace lumivera
