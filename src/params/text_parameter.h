#pragma once

#include "params/parameter.h"

#include <string>

namespace lumivera {

// A text value. It has no controller and no range.
class TextParameterC : public ParameterC {
public:
    TextParameterC() = default;
    TextParameterC(ParameterGroupC* parent, std::string_view name, std::string_view text, int32_t id, uint32_t style);

    int get_type() const override { return kText; }
    void set_increment(float) override {}
    float get_increment() const override { return 1.0f; }
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    // Replaces the text (the time is not used); answers the parent's change result.
    virtual int set_text(int32_t time, std::string_view text);
    // Copies the text into `buffer` as strncpy does (at most `size` characters, zero-filled after
    // a shorter text, no terminator when the text has `size` characters or more) when `buffer` is
    // not null, and answers the parameter's own text in any case.
    virtual const char* get_text(int32_t time, char* buffer = nullptr, size_t size = 0) const;

protected:
    ParameterC* new_instance() const override { return new TextParameterC(); }
    int controller_type() const override { return -1; }
    void copy_value(const ParameterC& other, bool restoring) override;

private:
    std::string text_;
};

}  // namespace lumivera
