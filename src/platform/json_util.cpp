/*
 * Reads JSON files within fixed limits, turns the parser's exceptions into short error texts, and
 * converts values strictly into numbers, vectors and colours. ReadFile takes the text from
 * ReadText and hands it to Parse, which checks size and nesting before the JSON library sees it.
 * To place an error about an already parsed value, TextLocator walks the same text again with
 * Scanner and follows a JSON pointer to a line and column. Where an error pointer is null, the
 * empty result alone tells of the failure.
 */
#include "platform/json_util.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrin::jsonutil {

namespace {
// "line L, column C: " of the first occurrence of the number quoted in the parser's message, or "".
std::string NumberPlace(const std::string& text, const std::string& what) {
    // If the first quote is missing, b takes over its npos, so the one test below covers no
    // quotes, a single quote and an empty pair.
    std::size_t a = what.find('\''), b = a == std::string::npos ? a : what.find('\'', a + 1);
    if (b == std::string::npos || b == a + 1) return "";
    std::size_t at = text.find(what.substr(a + 1, b - a - 1));
    if (at == std::string::npos) return "";
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col) + ": ";
}
} // namespace

std::optional<Json> Parse(const std::string& text, const std::string& where, std::string* error) {
    if (text.size() > kMaxFileBytes) {
        if (error)
            *error = where + ": file is larger than the limit of " + std::to_string(kMaxFileBytes) + " bytes";
        return std::nullopt;
    }
    // The parser's own depth: refuse deep nesting before it recurses far.
    int depth = 0, maxDepth = 0;
    bool inString = false, escape = false;
    // Brackets inside strings must not count, so the scan follows quotes and escapes: ["[["] has
    // depth 1, not 3. Unbalanced text may take depth below zero, which does no harm, as only the
    // maximum is used and the parser then rejects the text.
    for (char c : text) {
        if (inString) {
            if (escape)
                escape = false;
            else if (c == '\\')
                escape = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            maxDepth = std::max(maxDepth, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    if (maxDepth > kMaxDepth) {
        if (error) *error = where + ": nesting deeper than " + std::to_string(kMaxDepth) + " levels";
        return std::nullopt;
    }
    try {
        Json j = Json::parse(text);
        return j;
    } catch (const Json::parse_error& e) {
        if (error) {
            // The library's own text starts with its error code and position; keep only what was wrong.
            std::string what = e.what();
            // In "...: syntax error while parsing value - invalid literal" the part after the
            // first " - " is kept. Messages without a dash fall back to what follows the last
            // colon, and others stay whole.
            std::size_t dash = what.find(" - ");
            std::size_t colon = what.rfind(": ");
            what = dash != std::string::npos    ? what.substr(dash + 3)
                   : colon != std::string::npos ? what.substr(colon + 2)
                                                : what;
            // The library counts bytes from 1 while PositionOfByte takes an offset from 0, so byte
            // 5 becomes offset 4. A byte of 0 stays 0 rather than wrapping round.
            TextPosition p = PositionOfByte(text, e.byte > 0 ? e.byte - 1 : 0);
            *error = where + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) +
                     ": malformed JSON: " + what;
        }
        return std::nullopt;
    } catch (const Json::out_of_range& e) {
        // A number beyond the range of a double, such as 1e330: the parser names the number but not its
        // place.
        if (error)
            *error = where + ": " + NumberPlace(text, e.what()) + "a number beyond the range of a double (" +
                     Reason(e) + ")";
        return std::nullopt;
    } catch (const Json::exception& e) {
        // The two handlers above catch classes derived from this one, so this must stay last or
        // they would never run.
        if (error) *error = where + ": " + Reason(e);
        return std::nullopt;
    }
}

namespace {

// A small scanner over text the parser has accepted: it only needs to step over values and compare keys.
struct Scanner {
    const std::string& t;
    std::size_t i = 0;
    void Space() {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r'))
            ++i;
    }
    // Reads a string at i (on its opening quote) and returns it unescaped.
    std::string String() {
        std::string out;
        ++i;
        while (i < t.size() && t[i] != '"') {
            if (t[i] == '\\' && i + 1 < t.size()) {
                char c = t[++i];
                if (c == 'u' && i + 4 < t.size()) {
                    // On entry i is on the 'u'; adding 4 leaves it on the last hex digit, and the
                    // shared ++i below then steps off the escape. stoul would throw on anything
                    // but hex digits, so this relies on the parser having accepted the text.
                    unsigned cp = static_cast<unsigned>(std::stoul(t.substr(i + 1, 4), nullptr, 16));
                    i += 4;
                    if (cp >= 0xD800 && cp < 0xDC00 && i + 6 < t.size() && t[i + 1] == '\\' &&
                        t[i + 2] == 'u') {
                        unsigned lo = static_cast<unsigned>(std::stoul(t.substr(i + 3, 4), nullptr, 16));
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        i += 6;
                    }
                    if (cp < 0x80) {
                        out += static_cast<char>(cp);
                    } else if (cp < 0x800) {
                        // Two-byte UTF-8: 0xE9 becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
                        out += static_cast<char>(0xC0 | (cp >> 6));
                        out += static_cast<char>(0x80 | (cp & 0x3F));
                    } else if (cp < 0x10000) {
                        out += static_cast<char>(0xE0 | (cp >> 12));
                        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (cp & 0x3F));
                    } else {
                        out += static_cast<char>(0xF0 | (cp >> 18));
                        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (cp & 0x3F));
                    }
                } else {
                    // The last case returns the character itself, which covers the escaped quote,
                    // backslash and slash.
                    out += c == 'n'   ? '\n'
                           : c == 't' ? '\t'
                           : c == 'r' ? '\r'
                           : c == 'b' ? '\b'
                           : c == 'f' ? '\f'
                                      : c;
                }
                ++i;
                continue;
            }
            out += t[i++];
        }
        ++i; // closing quote
        return out;
    }
    // Steps over the value at i.
    void Skip() {
        Space();
        if (i >= t.size()) return;
        if (t[i] == '"') {
            String();
            return;
        }
        if (t[i] == '{' || t[i] == '[') {
            // Containers are stepped over with a counter instead of recursion, so nesting costs no
            // stack. One counter serves both bracket kinds because the parser has already matched
            // them, and i ends just past the closing one.
            int depth = 0;
            bool in = false;
            for (; i < t.size(); ++i) {
                char c = t[i];
                if (in) {
                    if (c == '\\')
                        ++i;
                    else if (c == '"')
                        in = false;
                } else if (c == '"') {
                    in = true;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth == 0) {
                        ++i;
                        return;
                    }
                }
            }
            return;
        }
        // A number, true, false or null runs up to the next separator, which is left unread for
        // the caller.
        while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && t[i] != ' ' && t[i] != '\n' &&
               t[i] != '\r' && t[i] != '\t')
            ++i;
    }
};

} // namespace

TextPosition PositionOfByte(const std::string& text, std::size_t byte) {
    TextPosition p;
    for (std::size_t k = 0; k < byte && k < text.size(); ++k) {
        if (text[k] == '\n') {
            ++p.line;
            p.column = 1;
        } else if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) {
            // UTF-8 continuation bytes have the form 10xxxxxx and are passed over, so a two-byte é
            // moves the column on by one.
            ++p.column; // columns count characters, not the bytes of one
        }
    }
    return p;
}

TextPosition PositionOf(const std::string& text, const std::string& pointer) {
    // Builds a locator for this single call, which scans the whole text. For several lookups in
    // one text, keep one TextLocator, whose scanned containers are remembered.
    return TextLocator(text).PositionOf(pointer);
}

std::string Located(const std::string& file, const std::string& text, const std::string& pointer) {
    return TextLocator(text).Located(file, pointer);
}

namespace {
constexpr std::size_t kBlock = 256;
bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }
} // namespace

// One pass records where each line starts and how many characters come before each block of kBlock
// bytes. Later lookups can then find a line by binary search and a column without counting from
// the start of the text.
TextLocator::TextLocator(const std::string& text) : text_(text) {
    Scanner s{text_};
    s.Space();
    root_ = s.i;
    lineStarts_.push_back(0);
    blockCharacters_.reserve(text_.size() / kBlock + 1);
    std::size_t characters = 0;
    for (std::size_t k = 0; k < text_.size(); ++k) {
        // Stored before byte k is counted, so entry b holds the characters strictly before byte b
        // * kBlock.
        if (k % kBlock == 0) blockCharacters_.push_back(characters);
        if (text_[k] == '\n') lineStarts_.push_back(k + 1);
        characters += StartsCharacter(text_[k]) ? 1 : 0;
    }
}

std::size_t TextLocator::CharactersBefore(std::size_t byte) const {
    if (blockCharacters_.empty()) return 0;
    // Counting starts from the block's stored total: byte 600 is in block 2, so only the 88 bytes
    // from 512 on are looked at.
    std::size_t block = byte / kBlock, n = blockCharacters_[block];
    for (std::size_t k = block * kBlock; k < byte; ++k)
        n += StartsCharacter(text_[k]) ? 1 : 0;
    return n;
}

TextPosition TextLocator::PositionOfByte(std::size_t byte) const {
    byte = std::min(byte, text_.size());
    // A line starts after each newline before the byte; the column counts characters from the line's start.
    auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), byte);
    std::size_t line = static_cast<std::size_t>(next - lineStarts_.begin());
    TextPosition p;
    p.line = line;
    p.column = 1 + CharactersBefore(byte) - CharactersBefore(lineStarts_[line - 1]);
    return p;
}

// Lists where the direct members or items of one container begin, scanning it on first use and
// answering from entries_ afterwards. container must be the offset of a '{' or '[', which
// PositionOf checks before calling.
const TextLocator::Entries& TextLocator::EntriesAt(std::size_t container) {
    auto found = entries_.find(container);
    if (found != entries_.end()) return found->second;
    Entries& e = entries_[container];
    const bool object = text_[container] == '{';
    Scanner s{text_, container + 1};
    while (true) {
        s.Space();
        std::size_t before = s.i;
        if (s.i >= text_.size() || text_[s.i] == '}' || text_[s.i] == ']') break;
        if (object) {
            std::string key = s.String();
            s.Space();
            ++s.i; // colon
            s.Space();
            e.members.emplace(std::move(key), s.i);
        } else {
            e.items.push_back(s.i);
        }
        // Nested values are skipped whole; their own entries are scanned only if a pointer leads
        // into them.
        s.Skip();
        s.Space();
        if (s.i < text_.size() && text_[s.i] == ',') ++s.i;
        if (s.i == before) break; // text the parser would not have accepted: stop rather than spin
    }
    return e;
}

// Follows the pointer token by token from the root and stops at the last place it could reach. For
// /steps/2/key where the third step has no "key", the result is the start of that step, so an
// error about a missing member still points somewhere useful.
TextPosition TextLocator::PositionOf(const std::string& pointer) {
    std::size_t at = root_;
    // An empty pointer means the whole document and skips the loop; otherwise 1 steps over the
    // leading slash.
    std::size_t k = pointer.empty() ? std::string::npos : 1;
    // The test is <= so that a pointer ending in a slash still yields its last, empty token, since
    // "" is a valid member name.
    while (k != std::string::npos && k <= pointer.size()) {
        std::size_t end = pointer.find('/', k);
        std::string token = pointer.substr(k, end == std::string::npos ? std::string::npos : end - k);
        std::string unescaped;
        for (std::size_t c = 0; c < token.size(); ++c) {
            if (token[c] == '~' && c + 1 < token.size()) {
                // In JSON pointers ~1 stands for a slash and ~0 for a tilde, so a~1b names the
                // member a/b. Unescaping comes after splitting, or that slash would be taken for a
                // separator.
                unescaped += token[c + 1] == '1' ? '/' : '~';
                ++c;
            } else {
                unescaped += token[c];
            }
        }
        if (at >= text_.size() || (text_[at] != '{' && text_[at] != '[')) break;
        const Entries& e = EntriesAt(at);
        if (text_[at] == '{') {
            auto m = e.members.find(unescaped);
            if (m == e.members.end()) break;
            at = m->second;
        } else {
            std::size_t index = 0;
            const char* first = unescaped.data();
            const char* last = first + unescaped.size();
            // The whole token must be a number in range: "2x" stops early and "-1" does not parse
            // as unsigned, and both end the walk at the array itself.
            auto [stop, ec] = std::from_chars(first, last, index);
            if (unescaped.empty() || ec != std::errc() || stop != last || index >= e.items.size()) break;
            at = e.items[index];
        }
        k = end == std::string::npos ? std::string::npos : end + 1;
    }
    return PositionOfByte(at);
}

std::string TextLocator::Located(const std::string& file, const std::string& pointer) {
    TextPosition p = PositionOf(pointer);
    return file + ":" + std::to_string(p.line) + ":" + std::to_string(p.column);
}

// Drops the library's bracketed code and rewords type errors: "type must be string, but is number"
// becomes "expected a string, found a number". Other messages keep the library's wording. The 13
// and 9 below are the lengths of the two searched phrases.
std::string Reason(const std::exception& e) {
    std::string w = e.what();
    if (w.rfind("[json.exception.", 0) == 0 && w.find("] ") != std::string::npos)
        w = w.substr(w.find("] ") + 2);
    std::size_t must = w.find("type must be "), but = w.find(", but is ");
    if (must != std::string::npos && but != std::string::npos && but > must) {
        auto article = [](std::string k) {
            return (k == "array" || k == "object" ? "an " : k == "null" ? "" : "a ") + k;
        };
        return "expected " + article(w.substr(must + 13, but - must - 13)) + ", found " +
               article(w.substr(but + 9));
    }
    return w;
}

namespace {
std::string Resolved(const std::string& path) {
    // Given a null buffer, realpath allocates the result, which has to be freed here. It fails for
    // a path that does not exist, and ReadText reads errno after the empty result.
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return "";
    std::string out(r);
    std::free(r);
    return out;
}
} // namespace

bool ResolvesInside(const std::string& path, const std::string& folder) {
    std::string p = Resolved(path), f = Resolved(folder);
    if (p.empty() || f.empty()) return false;
    if (f == "/") return true;
    // The slash after the folder's name matters: without it /data/levels2 would pass as inside
    // /data/levels. The folder itself does not count as inside, as the path must be longer.
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

std::optional<std::string> ReadText(const std::string& path, std::string* error, const std::string& folder) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = path + ": " + why;
        return std::nullopt;
    };
    std::string target = path;
    if (!folder.empty()) {
        // Links are followed before the check, so one inside the folder cannot lead out of it.
        target = Resolved(path);
        if (target.empty()) return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
        if (!ResolvesInside(target, folder))
            return fail("leads outside the folder " + folder + " (to " + target + ")");
    }
    // Non-blocking, so that opening a FIFO returns at once; it is then refused as not a regular file.
    int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (folder.empty() ? 0 : O_NOFOLLOW));
    if (fd < 0) return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asks about the open descriptor rather than the path, so the checks concern the very file
    // that is read.
    if (::fstat(fd, &st) != 0) return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
    if (!S_ISREG(st.st_mode)) return fail("is not a regular file");
    std::string limit = "file is larger than the limit of " + std::to_string(kMaxFileBytes) + " bytes";
    if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) return fail(limit);
    std::string text;
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // Reads to the end, which may have moved since the size was taken, but never past the limit.
    for (;;) {
        // A full buffer is always enlarged, because only a read returning 0 shows the end: a
        // 100-byte file fills 100, grows to 4196, reads 0 and is cut back to 100. Growth may reach
        // one byte past the limit, and filling that byte is what reveals a file that is too large.
        if (got == text.size()) {
            if (text.size() > kMaxFileBytes) return fail(limit);
            text.resize(std::min<std::size_t>(kMaxFileBytes + 1, text.size() + 4096));
        }
        ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return text;
}

std::optional<Json> ReadFile(const std::string& path, std::string* error, std::string* text,
                             const std::string& folder) {
    auto read = ReadText(path, error, folder);
    if (!read) return std::nullopt;
    // Handed over before parsing, so the caller has the text even when Parse fails.
    if (text) *text = *read;
    return Parse(*read, path, error);
}

bool ToFloat(const Json& j, float& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    // The range is checked while still a double, as 1e39 does not fit a float. out is written only
    // on success.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(FLT_MAX)) return false;
    out = static_cast<float>(d);
    return true;
}

bool ToInt(const Json& j, int& out) {
    // Unsigned has to be tested first, because is_number_integer is true for unsigned values too,
    // and reading a very large one as int64 would change it.
    if (j.is_number_unsigned()) {
        if (j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT_MAX)) return false;
        out = static_cast<int>(j.get<std::uint64_t>());
        return true;
    }
    if (j.is_number_integer()) {
        std::int64_t v = j.get<std::int64_t>();
        if (v < INT_MIN || v > INT_MAX) return false;
        out = static_cast<int>(v);
        return true;
    }
    if (j.is_number_float()) {
        // The range test comes before the cast, since converting an out-of-range double to int is
        // undefined; written as a negation, it also refuses NaN. So 2.0 gives 2, while 2.5 and
        // 1e10 are refused.
        double d = j.get<double>();
        // Whole numbers written with a fraction or exponent (2.0, 1e3) are integers too.
        if (!(d >= static_cast<double>(INT_MIN) && d <= static_cast<double>(INT_MAX)) || std::floor(d) != d)
            return false;
        out = static_cast<int>(d);
        return true;
    }
    return false;
}

bool ToCount(const Json& j, std::uint64_t& out) {
    // Up to 2 to the power 53 a double holds every whole number exactly, so a count written as 1e3
    // or 3.0 loses nothing.
    constexpr std::uint64_t kMax = 1ull << 53;
    if (j.is_number_unsigned()) {
        if (j.get<std::uint64_t>() > kMax) return false;
        out = j.get<std::uint64_t>();
        return true;
    }
    if (j.is_number_integer()) {
        std::int64_t v = j.get<std::int64_t>();
        if (v < 0) return false;
        out = static_cast<std::uint64_t>(v);
        return true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (!(d >= 0 && d <= static_cast<double>(kMax)) || std::floor(d) != d) return false;
        out = static_cast<std::uint64_t>(d);
        return true;
    }
    return false;
}

static bool Floats(const Json& j, float* out, std::size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    // Elements are stored as they pass, so a failure at the third leaves the first two already
    // overwritten; use out only after true.
    for (std::size_t i = 0; i < n; ++i)
        if (!ToFloat(j[i], out[i])) return false;
    return true;
}

// These three treat the address of x as an array, so the components must stay floats laid out one
// after another in x, y, z, w order.
bool ToVec2(const Json& j, Vector2& o) { return Floats(j, &o.x, 2); }
bool ToVec3(const Json& j, Vector3& o) { return Floats(j, &o.x, 3); }
bool ToVec4(const Json& j, Vector4& o) { return Floats(j, &o.x, 4); }
bool ToColor(const Json& j, Color& o) {
    // The fourth component starts at 1, so [1, 0, 0] gives 1, 0, 0, 1. Reading into f first leaves
    // o unchanged when an element is bad.
    float f[4] = {0, 0, 0, 1};
    if (j.is_array() && j.size() == 3) {
        if (!Floats(j, f, 3)) return false;
    } else if (!Floats(j, f, 4)) {
        return false;
    }
    o = {f[0], f[1], f[2], f[3]};
    return true;
}

std::string KindName(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::number_float:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "a number";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    // Reached by the library's binary and discarded values, which parsing JSON text does not put
    // into a document.
    default:
        return "something else";
    }
}

} // namespace kestrin::jsonutil
