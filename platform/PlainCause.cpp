#include <cctype>

#include "platform/SystemError.h"

namespace cartolux {

std::string plainCause(const SystemError& error) {
    std::string text = error.text;
    const std::string systemText = systemErrorText(error.code);
    // "Invalid argument: the output is a device or a pipe, not a file": the
    // second part is the one that tells the user something.
    if (error.code != 0 && text.size() > systemText.size() + 2 && text.rfind(systemText, 0) == 0 &&
        text.compare(systemText.size(), 2, ": ") == 0)
        text.erase(0, systemText.size() + 2);
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    // Lower case unless the word is an abbreviation ("PNG ...").
    if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
        !std::isupper(static_cast<unsigned char>(text[1])))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text.empty() ? "an unknown failure" : text;
}

}  // namespace cartolux
