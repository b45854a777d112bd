#pragma once

// One callable of several lambdas, for std::visit over a variant.

namespace varnek {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace varnek
