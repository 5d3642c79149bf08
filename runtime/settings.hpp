#pragma once
// The program's settings, as SET() numbers them (the language's set.ch) and as the SET commands
// change them. Each setting keeps the type SET() reports it in; the typed accessors are what the
// built-ins, the form engines and the database side read.
#include "runtime/value.hpp"

#include <array>
#include <string>
#include <string_view>

namespace runtime {

namespace set_number {
inline constexpr int exact = 1;
inline constexpr int fixed = 2;
inline constexpr int decimals = 3;
inline constexpr int date_format = 4;
inline constexpr int epoch = 5;
inline constexpr int path = 6;
inline constexpr int default_folder = 7;
inline constexpr int exclusive = 8;
inline constexpr int soft_seek = 9;
inline constexpr int unique = 10;
inline constexpr int deleted = 11;
inline constexpr int cancel = 12;
inline constexpr int debug = 13;
inline constexpr int type_ahead = 14;
inline constexpr int colour = 15;
inline constexpr int cursor = 16;
inline constexpr int console = 17;
inline constexpr int alternate = 18;
inline constexpr int alternate_file = 19;
inline constexpr int device = 20;
inline constexpr int extra = 21;
inline constexpr int extra_file = 22;
inline constexpr int printer = 23;
inline constexpr int print_file = 24;
inline constexpr int margin = 25;
inline constexpr int bell = 26;
inline constexpr int confirm = 27;
inline constexpr int escape = 28;
inline constexpr int insert = 29;
inline constexpr int exit = 30;
inline constexpr int intensity = 31;
inline constexpr int scoreboard = 32;
inline constexpr int delimiters = 33;
inline constexpr int delimiter_characters = 34;
inline constexpr int wrap = 35;
inline constexpr int message = 36;
inline constexpr int message_centre = 37;
inline constexpr int last = message_centre;
} // namespace set_number

class Settings {
  public:
    Settings();

    // SET(n): the setting's value; NIL for a number SET does not know.
    Value get(int number) const;
    // SET(n, value): a logical setting also takes "ON" or "OFF". A value of the wrong type, or a
    // number SET does not know, throws RuntimeError naming SET.
    void set(int number, const Value& value);

    bool exact() const { return logical(set_number::exact); }
    bool fixed() const { return logical(set_number::fixed); }
    int decimals() const { return whole(set_number::decimals); }
    void set_decimals(int decimals);
    const std::string& date_format() const { return text(set_number::date_format); }
    int epoch() const { return whole(set_number::epoch); }
    const std::string& path() const { return text(set_number::path); }
    const std::string& default_folder() const { return text(set_number::default_folder); }
    bool exclusive() const { return logical(set_number::exclusive); }
    bool soft_seek() const { return logical(set_number::soft_seek); }
    bool unique() const { return logical(set_number::unique); }
    bool deleted() const { return logical(set_number::deleted); }
    int cursor() const { return whole(set_number::cursor); }
    bool console() const { return logical(set_number::console); }
    bool bell() const { return logical(set_number::bell); }
    bool confirm() const { return logical(set_number::confirm); }
    bool escape() const { return logical(set_number::escape); }
    bool insert() const { return logical(set_number::insert); }
    void set_insert(bool insert) { values_[set_number::insert] = Value::logical(insert); }
    bool exit() const { return logical(set_number::exit); }
    bool scoreboard() const { return logical(set_number::scoreboard); }
    bool wrap() const { return logical(set_number::wrap); }
    // 0: no messages.
    int message_row() const { return whole(set_number::message); }
    bool message_centre() const { return logical(set_number::message_centre); }

    // SET CENTURY: the date format's year in four digits or two.
    bool century() const;
    void set_century(bool on);
    // SET DATE AMERICAN, ANSI, ...; false for a name it does not know. The century stays.
    bool set_date_style(std::string_view name);

  private:
    bool logical(int number) const { return values_[number].as_logical(); }
    int whole(int number) const { return int(values_[number].as_numeric().value); }
    const std::string& text(int number) const { return values_[number].as_character(); }

    std::array<Value, set_number::last + 1> values_;
};

} // namespace runtime
