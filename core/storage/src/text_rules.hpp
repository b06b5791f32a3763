// Small Unicode rules of the stored texts (private to the storage layer).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestova::storage::text {

bool valid_utf8(std::string_view s);
// Decodes one scalar value at `i` (advancing it); invalid bytes decode as U+FFFD, one byte each.
char32_t next_scalar(std::string_view s, std::size_t& i);
void append_utf8(std::string& out, char32_t c);

bool is_white_space(char32_t c);        // Unicode White_Space
bool is_control(char32_t c);            // U+0000–U+001F, U+007F–U+009F
bool is_alphanumeric(char32_t c);       // Unicode Alphabetic, or general category N*

std::string trim(std::string_view s);   // Unicode white space at both ends
std::string drop_controls(std::string_view s);
std::string first_scalars(std::string_view s, std::size_t n);

}  // namespace kestova::storage::text
