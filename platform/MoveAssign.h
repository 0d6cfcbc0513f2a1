#pragma once

// Move assignment for an owner of a system resource whose destructor gives
// the resource back: the held resource is given back exactly as when the
// owner dies, and the rest is the move constructor's, so no member can be
// left out of a hand-written list. For types that are never a base and have
// no const or reference members.

#include <memory>
#include <type_traits>

namespace cartolux {

template <class Owner>
Owner& moveAssign(Owner& self, Owner&& other) noexcept {
    static_assert(std::is_nothrow_move_constructible_v<Owner>);
    if (&self != &other) {
        std::destroy_at(&self);
        std::construct_at(&self, std::move(other));
    }
    return self;
}

}  // namespace cartolux
