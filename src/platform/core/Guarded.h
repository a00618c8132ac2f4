#pragma once

#include "Exceptions.h"

#include <utility>

// The slot through which a signal reaches a handler that may raise: `handler` run on `object`
// through guard(), so that what it raises is shown and never reaches Qt. It takes the signal's
// arguments, or, when `bound` is given, passes those instead and drops the signal's. What the
// handler returns is dropped. For connections and queued calls alike:
//     connect(button, &QPushButton::clicked, this, guarded(this, &Dialog::askAndSave));
template <class Object, class Class, class Result, class... Args, class... Bound>
auto guarded(Object *object, Result (Class::*handler)(Args...), Bound... bound)
{
    if constexpr (sizeof...(Bound) == 0)
        return [object, handler](Args... args) {
            guard([&] { (object->*handler)(std::forward<Args>(args)...); });
        };
    else
        return [object, handler, bound...] { guard([&] { (object->*handler)(bound...); }); };
}
