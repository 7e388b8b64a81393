#pragma once

namespace CodeBase::Logic {

// Only constants.
class Constants {
public:
    Constants() = delete;

    // The squared length the steering vector must exceed before the hero turns and walks.
    static constexpr float Epsilon = 0.001f;
};

}  // namespace CodeBase::Logic
