#pragma once

#include "FbConnection.h"

#include <firebird/Interface.h>

namespace fb {

// A status vector that throws Firebird::FbException on error and is disposed
// with its scope.
struct Status
{
    Firebird::ThrowStatusWrapper w{Connection::master()->getStatus()};
    Status() = default;
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;
    ~Status() { w.dispose(); }
    Firebird::ThrowStatusWrapper *operator&() { return &w; }
};

} // namespace fb
