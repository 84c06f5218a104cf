#include "quoting.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace caesar::cli::quoting {

namespace {

// How one character of a name is shown.
enum class Kind {
    asIs,
    singleQuote, // closes the quotes, escaped, and reopens them
    escaped,     // within $'...': a C escape, or each byte in octal
};

struct Character {
    std::size_t length;
    Kind kind;
    bool needsQuotes;
    // Means the same between double quotes as between single ones.
    bool fitsDoubleQuotes;
    char letter = '\0'; // the escape letter of a C control character, or 0 for octal
};

char controlLetter(char c)
{
    switch (c) {
    case '\a':
        return 'a';
    case '\b':
        return 'b';
    case '\f':
        return 'f';
    case '\n':
        return 'n';
    case '\r':
        return 'r';
    case '\t':
        return 't';
    case '\v':
        return 'v';
    default:
        return '\0';
    }
}

// The rules of the GNU tools' shell-escape quoting, with ':' quoted too as
// they do for names shown before a colon.
Character classifyAscii(const std::string& name, std::size_t at)
{
    const char c = name[at];
    if (const char letter = controlLetter(c)) {
        return {1, Kind::escaped, true, false, letter};
    }
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
        return {1, Kind::escaped, true, false};
    }
    switch (c) {
    case '\'':
        return {1, Kind::singleQuote, true, true};
    case '{':
    case '}': // special to the shell only on their own
        return {1, Kind::asIs, name.size() == 1, name.size() == 1};
    case '#':
    case '~': // special to the shell only at the start of a word
        return {1, Kind::asIs, at == 0, at == 0};
    case ' ':
    case ':':
        return {1, Kind::asIs, true, true};
    case '!':
    case '"':
    case '$':
    case '&':
    case '(':
    case ')':
    case '*':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case '\\':
    case '^':
    case '`':
    case '|':
        return {1, Kind::asIs, true, false};
    default:
        return {1, Kind::asIs, false, true};
    }
}

// Outside ASCII, the locale decides what is a printable character.
Character classifyMultibyte(const std::string& name, std::size_t at, std::mbstate_t& state)
{
    wchar_t wide = 0;
    const std::size_t length = std::mbrtowc(&wide, name.data() + at, name.size() - at, &state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) ||
        length == 0) {
        state = std::mbstate_t{};
        return {1, Kind::escaped, true, false};
    }
    if (!std::iswprint(static_cast<std::wint_t>(wide))) {
        return {length, Kind::escaped, true, false};
    }
    return {length, Kind::asIs, false, true};
}

std::vector<Character> classify(const std::string& name)
{
    std::vector<Character> characters;
    std::mbstate_t state{};
    for (std::size_t at = 0; at < name.size(); at += characters.back().length) {
        const bool ascii = static_cast<unsigned char>(name[at]) < 0x80;
        characters.push_back(ascii ? classifyAscii(name, at) : classifyMultibyte(name, at, state));
    }
    return characters;
}

void appendOctal(std::string& out, unsigned char byte)
{
    out += '\\';
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

// Single quotes around the whole name, a single quote as '\'', and the
// odd bytes in $'...' pieces between them: 'a'$'\n''b'.
std::string singleQuoted(const std::string& name, const std::vector<Character>& characters)
{
    std::string out = "'";
    bool inEscapes = false;
    std::size_t at = 0;
    for (const Character& character : characters) {
        if (character.kind == Kind::escaped) {
            if (!inEscapes) {
                out += "'$'";
                inEscapes = true;
            }
            if (character.letter != '\0') {
                out += '\\';
                out += character.letter;
            } else {
                for (std::size_t i = 0; i < character.length; ++i) {
                    appendOctal(out, static_cast<unsigned char>(name[at + i]));
                }
            }
        } else if (character.kind == Kind::singleQuote) {
            out += "'\\''";
            inEscapes = false;
        } else {
            if (inEscapes) {
                out += "''";
                inEscapes = false;
            }
            out.append(name, at, character.length);
        }
        at += character.length;
    }
    out += '\'';
    return out;
}

// Quoted when something in the text needs it, or always.
std::string quote(const std::string& name, bool always)
{
    if (name.empty()) {
        return "''";
    }
    const std::vector<Character> characters = classify(name);
    bool needsQuotes = always;
    bool hasSingleQuote = false;
    bool fitsDoubleQuotes = true;
    for (const Character& character : characters) {
        needsQuotes = needsQuotes || character.needsQuotes;
        hasSingleQuote = hasSingleQuote || character.kind == Kind::singleQuote;
        fitsDoubleQuotes = fitsDoubleQuotes && character.fitsDoubleQuotes;
    }
    if (!needsQuotes) {
        return name;
    }
    // A name with a single quote and nothing that means anything between
    // double quotes reads better in those: "it's".
    if (hasSingleQuote && fitsDoubleQuotes) {
        return '"' + name + '"';
    }
    return singleQuoted(name, characters);
}

} // namespace

std::string printableText(const std::string& utf8)
{
    std::string shown;
    std::mbstate_t state{};
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t sequence = lead < 0xc2   ? 1
                                     : lead < 0xe0 ? 2
                                     : lead < 0xf0 ? 3
                                     : lead < 0xf5 ? 4
                                                   : 1;
        const std::size_t length = std::min(sequence, utf8.size() - at);
        // The locale reads it as one character, the one UTF-8 means, only
        // when it reads exactly its bytes; it then decides whether it shows.
        const Character character =
            lead < 0x80 ? classifyAscii(utf8, at) : classifyMultibyte(utf8, at, state);
        const bool asIs = character.kind != Kind::escaped && character.length == length;
        if (asIs) {
            shown.append(utf8, at, length);
        } else {
            shown += '?';
            state = std::mbstate_t{};
        }
        at += length;
    }
    return shown;
}

std::string quoteName(const std::string& name)
{
    return quote(name, false);
}

std::string quoteValue(const std::string& value)
{
    return quote(value, true);
}

} // namespace caesar::cli::quoting
