#include "settings/IniFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QStringView>

#include <utility>

namespace norvane {

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool IsQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

bool IsQuoted(QStringView text)
{
    return text.size() >= 2 && IsQuote(text.front()) && text.back() == text.front();
}

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Each line without its LF or CRLF ending.
QList<QByteArray> SplitLines(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    QList<QByteArray> lines = data.split('\n');
    if (data.endsWith('\n'))
        lines.removeLast();
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

struct Line {
    enum Kind { Section, Key, Filler, Other };
    Kind kind = Other;
    QString name;     // section or key name, blanks removed
    QString rawValue; // everything after the key's '='
};

Line Parse(const QByteArray& raw)
{
    const QString text = QString::fromUtf8(raw);
    const QStringView body = TrimBlanks(text);
    if (body.isEmpty() || body.startsWith(u';'))
        return {Line::Filler, {}, {}};
    if (body.startsWith(u'[')) {
        const qsizetype close = body.lastIndexOf(u']');
        if (close > 0)
            return {Line::Section, TrimBlanks(body.mid(1, close - 1)).toString(), {}};
    }
    const qsizetype equals = body.indexOf(u'=');
    if (equals < 0)
        return {Line::Other, {}, {}};
    return {Line::Key, TrimBlanks(body.left(equals)).toString(), body.mid(equals + 1).toString()};
}

QString DecodeValue(QStringView raw)
{
    QStringView value = TrimBlanks(raw);
    if (IsQuoted(value))
        value = value.mid(1, value.size() - 2);
    return value.toString();
}

// The text to put after '=' so that DecodeValue gives back exactly `value`.
QString EncodeValue(const QString& value)
{
    const bool needsQuotes = !value.isEmpty()
        && (IsBlank(value.front()) || IsBlank(value.back()) || IsQuoted(value));
    return needsQuotes ? u'"' + value + u'"' : value;
}

} // namespace

IniWriteError::IniWriteError(const QString& path)
    : std::runtime_error(("Unable to write to " + QDir::toNativeSeparators(path)).toStdString())
{
}

IniFile::IniFile(QString path)
    : path_(std::move(path))
{
}

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue;
    bool inSection = false;
    for (const QByteArray& raw : SplitLines(file.readAll())) {
        const Line line = Parse(raw);
        if (line.kind == Line::Section) {
            if (inSection)
                break;
            inSection = SameName(line.name, section);
        } else if (inSection && line.kind == Line::Key && SameName(line.name, key)) {
            return DecodeValue(line.rawValue);
        }
    }
    return defaultValue;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (value.contains(u'\n') || value.contains(u'\r'))
        throw IniWriteError(path_);

    QByteArray content;
    QFile current(path_);
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly))
            throw IniWriteError(path_);
        content = current.readAll();
        if (current.error() != QFileDevice::NoError)
            throw IniWriteError(path_);
        current.close();
    }

    QList<QByteArray> lines = SplitLines(content);
    bool inSection = false;
    qsizetype insertAt = -1; // where a missing key goes; -1 while no section matches
    qsizetype keyAt = -1;
    QString keyName;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line line = Parse(lines[i]);
        if (line.kind == Line::Section) {
            if (inSection)
                break;
            inSection = SameName(line.name, section);
            if (inSection)
                insertAt = i + 1;
        } else if (inSection) {
            if (line.kind == Line::Key && SameName(line.name, key)) {
                keyAt = i;
                keyName = line.name;
                break;
            }
            if (line.kind != Line::Filler)
                insertAt = i + 1;
        }
    }

    const QString encoded = EncodeValue(value);
    if (keyAt >= 0) {
        // The key keeps the spelling it has in the file.
        lines[keyAt] = (keyName + u'=' + encoded).toUtf8();
    } else if (insertAt >= 0) {
        lines.insert(insertAt, (key + u'=' + encoded).toUtf8());
    } else {
        lines.append((u'[' + section + u']').toUtf8());
        lines.append((key + u'=' + encoded).toUtf8());
    }

    QByteArray replacement;
    for (const QByteArray& line : std::as_const(lines)) {
        replacement += line;
        replacement += '\n';
    }

    // QSaveFile writes a temporary file beside the target and renames it over
    // the target on commit; on any failure the temporary file is removed and
    // the old file stays as it was. Unbuffered, because a buffered QSaveFile
    // commits a short write (disk full, file size limit) as if it had
    // succeeded; unbuffered, write() itself reports how much went out.
    QSaveFile out(path_);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        || out.write(replacement) != replacement.size()
        || !out.commit())
        throw IniWriteError(path_);
}

} // namespace norvane
