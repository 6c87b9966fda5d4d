#pragma once

#include <QString>

#include <stdexcept>

namespace norvane {

// Raised when a key cannot be written; what() is "Unable to write to PATH" in UTF-8.
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const QString& path);
};

// A private-profile INI file read and written one key at a time.
//
// Section and key names match without regard to case; the first matching
// section and, within it, the first matching key count. A line is a section
// header when, less leading blanks, it starts with '[' and holds a ']'; it is
// a key line when it holds '=' and does not start with ';'. Lines before the
// first section header belong to no section.
//
// The file is opened anew for every read and every write; nothing is cached.
// Text is UTF-8; on Windows a file that is not valid UTF-8 is read in the
// system's ANSI code page and written back in it, unless a value written
// does not fit that code page: then the whole file is written in UTF-8. A new
// file is UTF-8 without a byte-order mark. Lines ending in CRLF are read as well; a write stores every
// line with LF, so the first write to a CRLF file converts all its line ends
// while keeping the lines' content.
class IniFile {
public:
    // The largest file that is read or rewritten.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    explicit IniFile(QString path);

    const QString& fileName() const { return m_path; }

    // True when nothing is at the path, or a regular file (or a link to one)
    // of at most MaxFileSize bytes. Anything else (a larger file, a folder, a
    // FIFO, a link to a device) reads as a missing file and is never written,
    // so that no read can block or fill the memory.
    bool acceptable() const;

    // The value of the key, less surrounding blanks and one pair of matching
    // enclosing quotation marks (" or '). The default comes back only when the
    // file, the section or the key is missing (an unreadable file counts as
    // missing, and so does whatever is not acceptable() at the moment it is
    // opened: the file is opened without blocking and read only when what
    // was opened is a regular file); a key with nothing after '=' reads as
    // the empty text.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;

    // Stores "key=value" at once, replacing only that key's line and keeping
    // every other line byte for byte. A missing key is added after the last
    // line of its section that is neither blank nor a comment; a missing
    // section is added at the end of the file, and a missing file is created
    // (its folder is not). A value that would not read back as written (blanks
    // at either end, or already enclosed in quotation marks) is stored inside
    // double quotation marks.
    //
    // The file is replaced atomically: a temporary file beside it is written
    // and renamed over it, with the old file's permissions and, where the
    // system permits, its owner and group. Where that cannot be done (the
    // folder is not writable) but the file itself is, it is rewritten in
    // place; a write that falls short puts the old content back.
    //
    // Raises IniWriteError, leaving the file as it was, when the file cannot
    // be written, when none of its permission bits allows writing (root
    // included), when it is not acceptable() or its content cannot be read,
    // and for a value holding a line break, which no INI line can carry.
    void writeString(const QString& section, const QString& key, const QString& value);

    // Takes the key's line out of its section, keeping every other line byte
    // for byte, replaced as writeString replaces the file; nothing changes
    // where the key, the section or the file is missing. Raises
    // IniWriteError as writeString does.
    void removeKey(const QString& section, const QString& key);

private:
    QString m_path;
};

} // namespace norvane
