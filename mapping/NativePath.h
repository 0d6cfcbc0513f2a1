#pragma once

// Paths as the program holds them (UTF-8 text, on every system) to and from
// the file-system library and the wide system calls, in one place, so that
// no file call reads the bytes in an 8-bit code page.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace cartolux {

// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
inline std::wstring wideFromUtf8(std::string_view utf8) {
    std::wstring wide;
    wide.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<std::uint8_t>(utf8[at]);
        const int extra = lead < 0x80    ? 0
                          : lead >= 0xF0 ? 3
                          : lead >= 0xE0 ? 2
                          : lead >= 0xC0 ? 1
                                         : -1;
        if (extra < 0) {  // a continuation byte with no lead
            wide.push_back(static_cast<wchar_t>(0xFFFD));
            ++at;
            continue;
        }
        std::uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
        bool valid = at + static_cast<std::size_t>(extra) < utf8.size();
        for (int i = 1; valid && i <= extra; ++i) {
            const auto next = static_cast<std::uint8_t>(utf8[at + static_cast<std::size_t>(i)]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3Fu);
        }
        static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        valid = valid && lead < 0xF8 && code >= kLeast[extra] && code <= 0x10FFFF &&
                (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            wide.push_back(static_cast<wchar_t>(0xFFFD));
            ++at;
            continue;
        }
        at += static_cast<std::size_t>(extra) + 1;
        if (code >= 0x10000 && sizeof(wchar_t) == 2) {
            code -= 0x10000;
            wide.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(code));
        }
    }
    return wide;
}

// UTF-16 (or UTF-32 where wchar_t is that wide) to UTF-8; a lone surrogate
// becomes U+FFFD.
inline std::string utf8FromWide(std::wstring_view wide) {
    std::string utf8;
    utf8.reserve(wide.size());
    for (std::size_t at = 0; at < wide.size(); ++at) {
        auto code = static_cast<std::uint32_t>(wide[at]);
        if (code >= 0xD800 && code <= 0xDBFF && at + 1 < wide.size() &&
            static_cast<std::uint32_t>(wide[at + 1]) >= 0xDC00 &&
            static_cast<std::uint32_t>(wide[at + 1]) <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) +
                   (static_cast<std::uint32_t>(wide[++at]) - 0xDC00);
        } else if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            utf8.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | code >> 6));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            utf8.push_back(static_cast<char>(0xE0 | code >> 12));
            utf8.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | code >> 18));
            utf8.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return utf8;
}

// On Windows through the wide form, so that the library never takes the
// bytes as the ANSI code page's.
inline std::filesystem::path nativePath(std::string_view utf8) {
#ifdef _WIN32
    return std::filesystem::path(wideFromUtf8(utf8));
#else
    return std::filesystem::path(std::string(utf8));
#endif
}

inline std::string nativeText(const std::filesystem::path& path) {
#ifdef _WIN32
    return utf8FromWide(path.native());
#else
    return path.string();
#endif
}

// With '/' between the names on every system.
inline std::string genericText(const std::filesystem::path& path) {
    std::string text = nativeText(path);
#ifdef _WIN32
    for (char& letter : text)
        if (letter == '\\') letter = '/';
#endif
    return text;
}

// The longest name of one file or folder that the file systems the program
// writes to take: 255 bytes (ext4, tmpfs), 255 UTF-16 units (NTFS), which
// a name of 255 UTF-8 bytes never exceeds.
inline constexpr std::size_t kLongestFileName = 255;

// The longest start of `utf8` of at most `most` bytes that ends between two
// letters, never inside one.
inline std::string_view utf8Start(std::string_view utf8, std::size_t most) {
    if (utf8.size() <= most) return utf8;
    std::size_t end = most;
    while (end > 0 && (static_cast<std::uint8_t>(utf8[end]) & 0xC0) == 0x80) --end;
    return utf8.substr(0, end);
}

// The folder as given, then the system's own separator and the name. A
// backslash separates folders only on Windows; elsewhere it is part of a name.
inline std::string joinPath(const std::string& folder, const std::string& name) {
    constexpr char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    if (folder.empty()) return name;
    const char last = folder.back();
    if (last == '/' || last == separator) return folder + name;
    return folder + separator + name;
}

}  // namespace cartolux
