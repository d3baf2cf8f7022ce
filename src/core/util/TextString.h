// The library's string class: a thin wrapper over std::string with int positions, -1 for
// "not found", and std::out_of_range for insert and substring positions past the end. A null
// text is the empty string in every operation that takes one.
#pragma once

#include <string>

class TextString {
public:
    TextString() = default;
    TextString(const char* text);
    TextString(const char* buffer, int n);
    explicit TextString(char c);
    TextString(const TextString& other) = default;
    TextString(TextString&& other) noexcept = default;
    ~TextString() = default;

    TextString& operator=(const TextString& other) = default;
    TextString& operator=(TextString&& other) noexcept = default;
    TextString& operator=(const char* text);
    TextString& operator=(char c);
    void Assign(const TextString& other);
    void Assign(const char* buffer, int n);
    // The first n characters of other (all when n exceeds its length), cut at the first NUL.
    void AssignLeft(const TextString& other, int n);
    void Clear();

    int Length() const { return static_cast<int>(text_.size()); }
    int IsEmpty() const { return text_.empty() ? 1 : 0; }
    const char* CStr() const { return text_.c_str(); }
    const char* Data() const { return text_.c_str(); }
    const char* Buffer() const { return text_.c_str(); }
    // Unchecked: the caller keeps 0 <= i < Length().
    char CharAt(int i) const { return text_[static_cast<size_t>(i)]; }
    char operator[](int i) const { return text_[static_cast<size_t>(i)]; }
    void SetCharAt(int i, char c) { text_[static_cast<size_t>(i)] = c; }

    int operator==(const TextString& other) const { return text_ == other.text_ ? 1 : 0; }
    int operator!=(const TextString& other) const { return text_ != other.text_ ? 1 : 0; }
    int operator==(const char* text) const;
    int operator!=(const char* text) const;
    // memcmp of the common prefix, then the difference of the lengths.
    int Compare(const TextString& other) const;
    int Compare(const char* text) const;
    int Find(const char* text, int start = 0) const;
    int Find(char c, int start = 0) const;
    int Find(const TextString& other, int start = 0) const;
    int FindLast(char c) const;

    // Insert before character pos and return the new length; pos outside 0..Length() throws
    // std::out_of_range("basic_string::insert") and leaves the string unchanged.
    int Insert(int pos, const char* text);
    int Insert(int pos, char c);
    int Insert(int pos, const TextString& other);
    TextString& operator+=(const char* text);
    TextString& operator+=(const TextString& other);
    TextString& operator+=(char c);
    void Append(const char* text);
    void Append(const TextString& other);
    void Append(char c);

    // Counts below 0 are taken as 0.
    TextString Left(int n) const;
    // pos outside 0..Length() throws std::out_of_range("basic_string::substr").
    TextString Mid(int pos, int n) const;
    TextString Mid(int pos) const;
    void Truncate(int n);
    void Reverse();
    // printf-style formatting, bounded to 2047 characters.
    void Format(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

private:
    std::string text_;
};
