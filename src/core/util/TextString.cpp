// TextString operations.
#include "core/util/TextString.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Wraps one std::string, text_, and translates int arguments and null pointers into what it
// accepts: OrEmpty turns null into "", Count turns a negative count into 0, and PositionOrNone
// turns npos into -1. Positions are checked before the cast to size_t, since a negative int would
// become a huge unsigned value. Embedded NULs count towards the length, but a plain const char*
// argument is read only up to its first one.
const char* OrEmpty(const char* text) { return text ? text : ""; }

int PositionOrNone(size_t pos) { return pos == std::string::npos ? -1 : static_cast<int>(pos); }

size_t Count(int n) { return n < 0 ? 0 : static_cast<size_t>(n); }

int CompareBytes(const std::string& a, const char* b, size_t bLength)
{
    const size_t common = std::min(a.size(), bLength);
    if (common > 0) {
        // memcmp compares unsigned bytes, so characters above 127 sort after ASCII even where char
        // is signed.
        const int c = std::memcmp(a.data(), b, common);
        if (c != 0)
            return c;
    }
    // Both sizes become signed before the subtraction, as a size_t difference would wrap: "AB"
    // against "ABCD" gives 2 - 4 = -2.
    return static_cast<int>(static_cast<long long>(a.size()) - static_cast<long long>(bLength));
}

} // namespace

TextString::TextString(const char* text) : text_(OrEmpty(text)) {}

TextString::TextString(const char* buffer, int n)
{
    if (buffer && n > 0)
        text_.assign(buffer, static_cast<size_t>(n));
}

TextString::TextString(char c) : text_(1, c) {}

TextString& TextString::operator=(const char* text)
{
    text_ = OrEmpty(text);
    return *this;
}

TextString& TextString::operator=(char c)
{
    text_.assign(1, c);
    return *this;
}

void TextString::Assign(const TextString& other) { text_ = other.text_; }

void TextString::Assign(const char* buffer, int n)
{
    // Exactly n bytes are copied, NULs included, so the caller must supply n readable bytes.
    if (buffer && n > 0)
        text_.assign(buffer, static_cast<size_t>(n));
    else
        text_.clear();
}

void TextString::AssignLeft(const TextString& other, int n)
{
    // The work is done on a local copy, so other may be this very string. "AB", NUL, "CD" with n =
    // 4 is first cut to four characters, then at the NUL, leaving "AB".
    std::string left = other.text_.substr(0, Count(n));
    const size_t nul = left.find('\0');
    if (nul != std::string::npos)
        left.resize(nul);
    text_ = std::move(left);
}

void TextString::Clear() { text_.clear(); }

int TextString::operator==(const char* text) const { return text_ == OrEmpty(text) ? 1 : 0; }

int TextString::operator!=(const char* text) const { return text_ != OrEmpty(text) ? 1 : 0; }

int TextString::Compare(const TextString& other) const
{
    return CompareBytes(text_, other.text_.data(), other.text_.size());
}

int TextString::Compare(const char* text) const
{
    text = OrEmpty(text);
    return CompareBytes(text_, text, std::strlen(text));
}

int TextString::Find(const char* text, int start) const
{
    // A start equal to the length is allowed: an empty text is found there, and a non-empty one
    // gives -1.
    if (start < 0 || start > Length())
        return -1;
    return PositionOrNone(text_.find(OrEmpty(text), static_cast<size_t>(start)));
}

int TextString::Find(char c, int start) const
{
    if (start < 0 || start > Length())
        return -1;
    return PositionOrNone(text_.find(c, static_cast<size_t>(start)));
}

int TextString::Find(const TextString& other, int start) const
{
    if (start < 0 || start > Length())
        return -1;
    return PositionOrNone(text_.find(other.text_, static_cast<size_t>(start)));
}

int TextString::FindLast(char c) const { return PositionOrNone(text_.rfind(c)); }

namespace {

void CheckInsertPosition(int pos, int length)
{
    // Runs before the string is touched; pos equal to length passes and makes the insertion an
    // append.
    if (pos < 0 || pos > length)
        throw std::out_of_range("basic_string::insert");
}

} // namespace

int TextString::Insert(int pos, const char* text)
{
    CheckInsertPosition(pos, Length());
    text_.insert(static_cast<size_t>(pos), OrEmpty(text));
    return Length();
}

int TextString::Insert(int pos, char c)
{
    CheckInsertPosition(pos, Length());
    text_.insert(static_cast<size_t>(pos), 1, c);
    return Length();
}

int TextString::Insert(int pos, const TextString& other)
{
    CheckInsertPosition(pos, Length());
    text_.insert(static_cast<size_t>(pos), other.text_);
    return Length();
}

TextString& TextString::operator+=(const char* text)
{
    text_ += OrEmpty(text);
    return *this;
}

TextString& TextString::operator+=(const TextString& other)
{
    text_ += other.text_;
    return *this;
}

TextString& TextString::operator+=(char c)
{
    text_ += c;
    return *this;
}

void TextString::Append(const char* text) { text_ += OrEmpty(text); }

void TextString::Append(const TextString& other) { text_ += other.text_; }

void TextString::Append(char c) { text_ += c; }

TextString TextString::Left(int n) const
{
    TextString result;
    // substr clamps a count past the end, so Left(5) of "ABC" is "ABC" and Left(-1) is empty.
    result.text_ = text_.substr(0, Count(n));
    return result;
}

TextString TextString::Mid(int pos, int n) const
{
    if (pos < 0 || pos > Length())
        throw std::out_of_range("basic_string::substr");
    TextString result;
    // Only the position can throw; the count is clamped, so Mid(3, 9) of "ABCDE" gives "DE".
    result.text_ = text_.substr(static_cast<size_t>(pos), Count(n));
    return result;
}

TextString TextString::Mid(int pos) const
{
    if (pos < 0 || pos > Length())
        throw std::out_of_range("basic_string::substr");
    TextString result;
    result.text_ = text_.substr(static_cast<size_t>(pos));
    return result;
}

void TextString::Truncate(int n)
{
    // Without this test resize would lengthen a shorter string with NULs; a negative n empties it.
    if (Count(n) < text_.size())
        text_.resize(Count(n));
}

void TextString::Reverse() { std::reverse(text_.begin(), text_.end()); }

void TextString::Format(const char* format, ...)
{
    if (!format) {
        text_.clear();
        return;
    }
    // Formatting goes to a local buffer and text_ changes only afterwards, so an argument may
    // point into this string's own text.
    char buffer[2048];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A negative result means a formatting error, after which the buffer's content can't be relied
    // on; a result too long for the buffer is not an error and leaves the cut text.
    if (written < 0)
        buffer[0] = '\0';
    text_ = buffer; // up to the first NUL, as the text always was
}
