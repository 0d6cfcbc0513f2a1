/*
 * Serialises JSON with the library's dump, leaving non-ASCII letters unescaped.
 */
#include "quest/JsonOutput.h"

namespace cartolux {

std::string jsonText(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace cartolux
