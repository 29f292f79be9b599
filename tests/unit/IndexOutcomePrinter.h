#pragma once

#include "archive/IndexReader.h"

#include <ostream>

// Lets GoogleTest show an outcome by name.
inline void PrintTo(IndexOutcome outcome, std::ostream* out)
{
    switch (outcome) {
    case IndexOutcome::Read: *out << "Read"; return;
    case IndexOutcome::WrongSignature: *out << "WrongSignature"; return;
    case IndexOutcome::Malformed: *out << "Malformed"; return;
    }
    *out << "IndexOutcome(" << static_cast<int>(outcome) << ")";
}
