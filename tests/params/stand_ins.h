/*
 * Two test plug-ins configured by constructor arguments. TestImportable reports the class ids and
 * duration it was given, with a fixed span of 2 to 9. TestEffect counts the change notices it
 * receives. Each create() returns a new instance built from the same arguments.
 */
#pragma once

// The shared test plug-ins with the class ids, durations and notices these tests need.
#include "support/test_classes.h"

namespace lumivera::test {

class TestImportable : public TestImportableC {
public:
    TestImportable(ClassId class_id, ClassId super_class_id, int32_t duration = -1)
        : class_id_(class_id), super_class_id_(super_class_id), duration_(duration)
    {
    }
    ObjectC* create() override { return new TestImportable(class_id_, super_class_id_, duration_); }
    ClassId get_class_id() const override { return class_id_; }
    ClassId get_super_class_id() const override { return super_class_id_; }
    int32_t get_duration() const override { return duration_; }
    float get_start_time() const override { return 2.0f; }
    float get_end_time() const override { return 9.0f; }

private:
    ClassId class_id_;
    ClassId super_class_id_;
    int32_t duration_;
};

class TestEffect : public TestEffectC {
public:
    explicit TestEffect(ClassId class_id = {0, 0x64}) : class_id_(class_id) {}
    ObjectC* create() override { return new TestEffect(class_id_); }
    ClassId get_class_id() const override { return class_id_; }
    // The notices count and last_changed pointer are public so tests can check them. detail is
    // ignored, and every notice returns 7.
    int notify_changed(EditableObjectC* changed, uint32_t detail) override
    {
        ++notices;
        last_changed = changed;
        (void)detail;
        return 7;
    }

    int notices = 0;
    EditableObjectC* last_changed = nullptr;

private:
    ClassId class_id_;
};

}  // namespace lumivera::test
