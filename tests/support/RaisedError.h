#pragma once

#include "Exceptions.h"

#include <QString>

namespace VardelTest {

// The message of what `action` raises; empty when it raises nothing.
template <class Action> QString errorOf(Action &&action)
{
    try {
        action();
    } catch (const Exception &error) {
        return error.message();
    }
    return {};
}

} // namespace VardelTest
