#pragma once
// Counts heap allocations, for tests and benchmarks that hold a steady path to making none. A program that
// includes this compiles tests/support/AllocationCounter.cpp too: it replaces the global operator new and
// delete, which a program may do once.

namespace test {

/// Allocations made through the global operator new (any form) since the program started.
long AllocationCount();

/// Counts the allocations made from its construction on.
class AllocationCounter {
public:
    long Count() const { return AllocationCount() - m_start; }

private:
    long m_start = AllocationCount();
};

} // namespace test
