// Designer fields with a range: prices, capacities, counts and durations that
// make no sense below zero. The file's value is checked when the scene is
// read, so a bad one is a `tidyrow check` problem with its JSON pointer, and a
// scene that has one does not load (the game stays where it is).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/fields.h"

namespace game {

// Adds `member` (of T or of a base of T) as a field that must be 0 or more.
template <class T, class M, class C>
void AddNonNegative(engine::Fields<T>& f, std::string_view name, M C::*member) {
    static_assert(std::is_same_v<M, int> || std::is_same_v<M, float>);
    static_assert(std::is_base_of_v<C, T>);
    const char* kind = std::is_same_v<M, int> ? "integer >= 0" : "number >= 0";
    f.AddCustom(name, kind, [member](T& c, const engine::Json& v, engine::LoadContext& ctx) {
         const bool typed = std::is_same_v<M, int> ? v.is_number_integer() : v.is_number();
         C& owner = c;
         M value = owner.*member;
         engine::FieldTraits<M>::Read(value, v, ctx);  // reports a wrong type itself
         if (!typed) return;
         if (!(value >= 0)) return ctx.Error("must be 0 or more, not " + v.dump());
         owner.*member = value;
     }).Writes(member);
}

// Adds the integer `member` as a field that must lie in [min, max] (a pool's size).
template <class T, class C>
void AddIntInRange(engine::Fields<T>& f, std::string_view name, int C::*member, int min, int max) {
    static_assert(std::is_base_of_v<C, T>);
    f.AddCustom(name, "integer " + std::to_string(min) + ".." + std::to_string(max),
                [member, min, max](T& c, const engine::Json& v, engine::LoadContext& ctx) {
                    C& owner = c;
                    int value = owner.*member;
                    engine::FieldTraits<int>::Read(value, v, ctx);
                    if (value < min || value > max)
                        return ctx.Error("must be " + std::to_string(min) + " to " +
                                         std::to_string(max) + ", not " + v.dump());
                    owner.*member = value;
                })
        .Writes(member);
}

// The sum, held at the ends of the 32-bit range instead of wrapping round.
constexpr int SaturatingAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return static_cast<int>(sum);
}

}  // namespace game
