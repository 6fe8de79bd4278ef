#pragma once

#include <string>
#include <utility>
#include <variant>

namespace zep::store {

// What went wrong, in the terms the program's error handler reacts to. The numbers are the
// runtime's error numbers that the global handler knows; `Code::None` means success.
enum class Code {
    None = 0,
    FileNotFound = 1,       // a file (table, memo, index) does not exist
    FileAccessDenied = 1705, // the file is held by another user (exclusive open elsewhere)
    NotATable = 15,         // the file is not a table, or its header is damaged
    TableCorrupt = 2091,    // the table's header or records disagree with its length
    MemoCorrupt = 41,       // memo file missing or invalid
    IndexMismatch = 114,    // index file does not match the table
    IndexMissing = 1707,    // structural index file not found
    RecordLocked = 109,     // record is in use by another user
    FileLocked = 108,       // file is in use by another user
    NumericOverflow = 39,   // numeric overflow: a value does not fit its field
    CodePage = 2005,        // a character the table's code page cannot hold
    NoSuchField = 12,       // variable (field) not found
    NoSuchAlias = 13,       // alias not found
    AliasInUse = 24,        // alias name is already in use
    TypeMismatch = 9,       // data type mismatch
    RecordOutOfRange = 5,   // record is out of range
    EndOfFile = 4,          // end of file encountered
    WriteFailed = 1105,     // error writing to file
    ReadOnly = 111,         // cannot update the cursor (read-only)
    InvalidArgument = 11,   // function argument value, type, or count is invalid
    NotExclusive = 110,     // file must be opened exclusively
    Unsupported = 1999,     // a feature of a foreign file this engine does not handle
    FileInUse = 3,          // file is in use (open in this process in a way that excludes this)
    FileExists = 7,         // file already exists
    IndexTagNotFound = 1683, // index tag is not found
    FileReadOnly = 1718,     // file is read-only
    InvalidPath = 202,       // invalid path or file name
    ContainerCorrupt = 1550, // .DBC internal consistency error
};

// The result of an operation that can fail in normal use. An empty message means success.
class Status {
public:
    Status() = default;
    Status(Code code, std::string message) : m_code(code), m_message(std::move(message)) {}
    static Status ok() { return {}; }

    bool isOk() const { return m_code == Code::None; }
    explicit operator bool() const { return isOk(); }
    Code code() const { return m_code; }
    int number() const { return static_cast<int>(m_code); }
    const std::string& message() const { return m_message; }

private:
    Code m_code = Code::None;
    std::string m_message;
};

// A value or the reason there is none.
template <typename T> class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Status status) : m_value(std::move(status)) {}

    bool isOk() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return isOk(); }
    T& value() { return std::get<T>(m_value); }
    const T& value() const { return std::get<T>(m_value); }
    T& operator*() { return value(); }
    T* operator->() { return &value(); }
    Status status() const { return isOk() ? Status() : std::get<Status>(m_value); }

private:
    std::variant<T, Status> m_value;
};

} // namespace zep::store
