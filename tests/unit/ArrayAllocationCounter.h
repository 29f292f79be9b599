#pragma once

// Counts the array allocations (operator new[]) made while a CountArrayAllocations object is
// alive. The test program replaces the global array forms of new and delete to do this.
class CountArrayAllocations
{
public:
    CountArrayAllocations();
    ~CountArrayAllocations();
    CountArrayAllocations(const CountArrayAllocations&) = delete;
    CountArrayAllocations& operator=(const CountArrayAllocations&) = delete;

    int Calls() const;
};
