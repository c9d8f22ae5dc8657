// When a reader could change a unit's white space: decided from the content
// the conversion writes, in pieces as it is written, so that a unit too
// large to hold whole is decided the same way as a small one. The UTF-8
// path and the UTF-16 one share this one template.
#pragma once

#include <string_view>

namespace morbanek {

// WhitespaceMatters' rule, fed the converted content piece by piece.
template <class CharT>
class WhitespaceCheck {
public:
    // Takes the next piece of the content. A piece ends between whole tags,
    // references and characters, never inside one; what a piece cut inside
    // one gives is unspecified but never undefined.
    void Feed(std::basic_string_view<CharT> piece);
    // True when the content fed so far, taken as the whole, holds white
    // space a reader may change.
    [[nodiscard]] bool Matters() const {
        return state_.matters || state_.lastWasWide || (state_.runHasText && state_.runIsSpace);
    }

private:
    struct State {
        bool matters = false;
        bool anyCharacter = false;  // a character of text seen yet
        bool lastWasSpace = false;  // the latest character of text was XML white space
        bool lastWasWide = false;   // ... was any character IsUnicodeSpace takes
        bool atGroupStart = false;  // right after a g's start tag
        bool runHasText = false;    // the text since the latest tag holds a character
        bool runIsSpace = true;     // ... and every one of them is XML white space
    };
    State state_;
};

}  // namespace morbanek
