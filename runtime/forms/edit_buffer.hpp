#pragma once
// The text a GET field is edited in: the value laid out by its picture, the places a key may
// change, what each place accepts, and the value read back. Character fields keep their
// length; numbers edit in their template's digit places; dates in the places of the date
// format's fields; logicals in one place (T/F, or Y/N under a Y template).
#include "runtime/picture.hpp"
#include "runtime/settings.hpp"
#include "runtime/value.hpp"

#include <optional>
#include <string>

namespace runtime {

enum class TypingMode { overwrite, insert };

class EditBuffer {
  public:
    EditBuffer(const Value& value, const Picture& picture, const Settings& settings);

    const std::string& text() const { return text_; }
    Type type() const { return type_; }
    bool changed() const { return changed_; }

    bool editable(std::size_t at) const;
    // The first and last editable places; the next and previous from a place (the place
    // itself when there is none further).
    std::size_t first() const;
    std::size_t last() const;
    std::size_t next(std::size_t at) const;
    std::size_t previous(std::size_t at) const;

    // Puts a typed character at an editable place, as the template allows it there; false when
    // it refuses the character.
    bool put(std::size_t at, char c, TypingMode mode);
    // The editable characters from the place on move one place to the left.
    void remove(std::size_t at);
    // Blanks the editable places from the place on.
    void clear_from(std::size_t at);
    // A number's first key clears the field, and so does any field's under @K.
    bool clears_on_first_key() const { return type_ == Type::numeric || picture_.has('K'); }
    // A number's point: the whole part typed so far moves to the right of its places; the
    // place after the point, or the place itself for a template without one.
    std::size_t to_decimal_point(std::size_t at);

    // The value the text stands for; nothing for a date that is not a day.
    std::optional<Value> value() const;

  private:
    bool accepts(char mask, char c) const;
    char mask_at(std::size_t at) const;
    std::optional<Value> number_value() const;
    std::optional<Value> character_value() const;

    Type type_;
    Value original_;
    Picture picture_;
    std::string mask_;
    std::string date_format_;
    int epoch_;
    std::string text_;
    bool changed_ = false;
};

} // namespace runtime
