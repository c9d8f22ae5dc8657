// Files for the window's tests: reading and writing them whole, a folder's
// names, and the text the view shows for an output file.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace morbanek::test {

// The file's bytes, or none when it cannot be read.
inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Every name in the folder, hidden ones (a temporary file's) included, sorted.
inline QStringList Entries(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// What the view should show for an output file: its text without the byte
// order mark, one line per line, no line end after the last.
inline QString ViewTextOf(const QByteArray& file) {
    QByteArray bytes = file;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QChar(u'\n'))) text.chop(1);
    return text;
}

}  // namespace morbanek::test
