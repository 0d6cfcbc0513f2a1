/*
 * Converts Latin-1 text to UTF-8 and writes JSON values as text.
 */
#include "cli/JsonOutput.h"

#include "cli/CommandSupport.h"

namespace cartolux::cli {

std::string latin1ToUtf8(std::string_view latin1) {
    std::string text;
    text.reserve(latin1.size());
    for (const char c : latin1) appendLatin1AsUtf8(text, static_cast<unsigned char>(c));
    return text;
}

std::string jsonText(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace cartolux::cli
