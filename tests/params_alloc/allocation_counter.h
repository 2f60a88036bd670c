#pragma once

// This program replaces the global allocation functions to count the allocations made on the
// thread that opened an AllocationScope while the scope is open.
namespace lumivera::test {

long allocation_count();
// Every allocation, C libraries' malloc included; -1 when a sanitizer owns malloc.
long any_allocation_count();
void count_allocations(bool on);

// Counts the allocations made while it is alive: `count` those of C++ code (ours), `any` also
// those of C libraries we call, such as the GL driver.
class AllocationScope {
public:
    AllocationScope() { count_allocations(true); }
    ~AllocationScope() { count_allocations(false); }
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;
    long count() const { return allocation_count(); }
    long any() const { return any_allocation_count(); }
};

}  // namespace lumivera::test
