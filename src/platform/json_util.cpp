#include "platform/json_util.h"

#include <cerrno>
#include <cfloat>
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
        if (error) *error = where + ": malformed JSON at byte " + std::to_string(e.byte) + ": " + e.what();
        return std::nullopt;
    } catch (const Json::out_of_range& e) {
        // A number beyond the range of a double, such as 1e330: the parser names the number but not its
        // place.
        if (error)
            *error = where + ": " + NumberPlace(text, e.what()) + "a number beyond the range of a double (" +
                     e.what() + ")";
        return std::nullopt;
    } catch (const Json::exception& e) {
        if (error) *error = where + ": " + e.what();
        return std::nullopt;
    }
}

namespace {
std::string Resolved(const std::string& path) {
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
    if (::fstat(fd, &st) != 0) return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
    if (!S_ISREG(st.st_mode)) return fail("is not a regular file");
    std::string limit = "file is larger than the limit of " + std::to_string(kMaxFileBytes) + " bytes";
    if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) return fail(limit);
    std::string text;
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // Reads to the end, which may have moved since the size was taken, but never past the limit.
    for (;;) {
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

std::optional<Json> ReadFile(const std::string& path, std::string* error, const std::string& folder) {
    auto text = ReadText(path, error, folder);
    if (!text) return std::nullopt;
    return Parse(*text, path, error);
}

bool ToFloat(const Json& j, float& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(FLT_MAX)) return false;
    out = static_cast<float>(d);
    return true;
}

bool ToInt(const Json& j, int& out) {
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
    for (std::size_t i = 0; i < n; ++i)
        if (!ToFloat(j[i], out[i])) return false;
    return true;
}

bool ToVec2(const Json& j, Vector2& o) { return Floats(j, &o.x, 2); }
bool ToVec3(const Json& j, Vector3& o) { return Floats(j, &o.x, 3); }
bool ToVec4(const Json& j, Vector4& o) { return Floats(j, &o.x, 4); }
bool ToColor(const Json& j, Color& o) {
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
    default:
        return "something else";
    }
}

} // namespace kestrin::jsonutil
