#pragma once

#include "core/class_descriptor.h"
#include "timeline/importable.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace lumivera {

// One knot of a spline: its point and the two Bezier control points around it, all absolute
// positions. The curve from knot k to knot k + 1 runs vertex(k), out(k), in(k + 1), vertex(k + 1).
struct SplineKnot {
    float vertex[3];
    float in[3];
    float out[3];

    friend bool operator==(const SplineKnot&, const SplineKnot&) = default;
};
static_assert(sizeof(SplineKnot) == 36, "a knot is stored as nine floats");

// The "SPLINE model" importable: one 3D spline kept in the document as its knot list, read from
// a spline text file when a document is built.
class SplineImporterC : public ImportableC {
public:
    static constexpr ClassId kClassId = class_ids::kSplineImporter;
    static constexpr const char* kClassName = "SPLINE Spline";
    static constexpr const char* kRegisteredName = "SPLINE model";

    // Chunks of the importable's level, both version 2.
    static constexpr uint32_t kNameChunk = 0x1000;
    static constexpr uint32_t kKnotsChunk = 0x2000;
    static constexpr uint32_t kChunkVersion = 2;

    SplineImporterC() = default;

    static const ClassDescriptorC& descriptor();

    ObjectC* create() override;
    // The knots belong to the document, not the editor.
    void copy(EditableObjectC* other) override { (void)other; }
    void restore(EditableObjectC* other) override;
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    const char* get_file_name() const override { return file_name_.c_str(); }
    void set_file_name(std::string_view name) override { file_name_ = std::string(name); }
    // Appends the knots of a spline text file. False when the file cannot be read; then
    // get_import_error() says why and the knots are as they were.
    bool import_file(const char* source) override;
    ClassId get_super_class_id() const override { return super_class::kGeometryImportable; }
    ClassId get_class_id() const override { return kClassId; }
    const char* get_class_name() const override { return kClassName; }
    const char* get_info_text() const override;
    void update(int32_t time) override { (void)time; }
    // One unit per knot.
    int32_t get_duration() const override { return int32_t(knots_.size()); }
    float get_start_time() const override { return 0.0f; }
    float get_end_time() const override { return float(knots_.size()); }
    ClassId get_default_effect_class_id() const override { return class_ids::kSplineEffect; }

    std::span<const SplineKnot> get_knots() const { return knots_; }
    // For the builder: takes knots made elsewhere.
    void set_knots(std::vector<SplineKnot> knots) { knots_ = std::move(knots); }
    const std::string& get_import_error() const { return import_error_; }

private:
    int load_knots(ChunkReaderC& reader);

    std::vector<SplineKnot> knots_;
    std::string file_name_;
    std::string import_error_;
    mutable std::array<char, 256> info_text_{};
};

}  // namespace lumivera
