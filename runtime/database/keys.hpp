#pragma once
// Values as index keys and as the bytes of fields: character keys are their bytes, dates their
// DTOS text, logicals T or F, numbers their STR() text with leading zeros, a negative number's
// characters each turned into 92 minus it (the family's order: every negative below every
// positive, the larger magnitude first, the point staying where it is).
#include "runtime/database/table.hpp"
#include "runtime/value.hpp"

#include <cstdint>
#include <string>

namespace runtime::database {

std::string numeric_key(double value, std::uint32_t length, std::uint8_t decimals);
// DTOS: YYYYMMDD, eight blanks for the empty date.
std::string date_key(Date date);
Date date_of_key(std::string_view text);
std::int32_t day_number_of(int year, int month, int day);

// The key of a value for an index of the definition's length; throws RuntimeError for a type
// no key has.
std::string key_of(const Value& value, std::uint16_t length, std::uint8_t decimals);
// What SEEK looks for: a character value as it stands (a prefix), others as their whole key.
std::string search_key_of(const Value& value, std::uint16_t length, std::uint8_t decimals);

// A field's value out of a record, and into it. Memos are not handled here.
Value field_value(const Field& field, std::string_view record);
// Throws RuntimeError for a value of another type than the field's.
void put_field_value(const Field& field, const Value& value, std::string& record);

} // namespace runtime::database
